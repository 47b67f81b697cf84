// Starts Debian's chromium for the browser tests: headless, WebGL 2 through SwiftShader, a fresh
// profile each time (so storage starts empty and nothing is cached), a phone-sized portrait
// viewport with touch, and the page's console collected.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// Where the site is served; scripts/test_browser.sh sets it.
export const siteUrl = process.env.SITE_URL ?? 'http://127.0.0.1:8080/';

// A phone in portrait: 390 x 844 CSS pixels at a pixel ratio of 2.
export const phone = { width: 390, height: 844, ratio: 2 };

export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('no chromium on PATH: install Debian\'s chromium, or set CHROMIUM');
}

const flags = [
  '--use-angle=swiftshader',
  '--enable-unsafe-swiftshader',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// `initScript`: code run in the page before its own scripts (to break storage, say); `ratio`:
// the device pixel ratio (software WebGL draws a ratio of 1 in a quarter of the time).
export async function launch({ initScript, ratio = phone.ratio } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'insect-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(),
    headless: true,
    // The sandbox cannot start as root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: flags,
    viewport: { width: phone.width, height: phone.height },
    deviceScaleFactor: ratio,
    hasTouch: true,
    isMobile: true,
  });
  if (initScript) await context.addInitScript(initScript);
  const page = context.pages()[0] ?? (await context.newPage());
  const consoleMessages = [];
  page.on('console', (message) => consoleMessages.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => consoleMessages.push({ type: 'pageerror', text: String(error) }));
  return {
    context,
    page,
    consoleMessages,
    errors: () => consoleMessages.filter((m) => m.type === 'error' || m.type === 'pageerror'),
    // Our own warnings (the game's and the page's), not the browser's driver chatter.
    ourWarnings: () =>
      consoleMessages.filter((m) => m.type === 'warning' && m.text.startsWith('insect-runner')),
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}
