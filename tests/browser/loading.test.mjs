// While the game downloads, a bar shows the bytes received so far; a browser that cannot run the
// game (no WebGL 2, no WebAssembly) gets a message in words instead of a blank page.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch, siteUrl } from './lib/browser.mjs';

// Run in the page before its scripts: the loading line's text and the bar's width, every 20 ms.
const sampleLoading = () => {
  window.__loadingSamples = [];
  const timer = setInterval(() => {
    const text = document.getElementById('loading-text');
    const fill = document.getElementById('loading-fill');
    if (text && fill) window.__loadingSamples.push([text.textContent, fill.style.width]);
    if (document.body && document.body.classList.contains('running')) clearInterval(timer);
  }, 20);
};

test('the loading bar moves with the bytes received', { timeout: 60000 }, async () => {
  const browser = await launch({ initScript: sampleLoading, ratio: 1 });
  try {
    const { page } = browser;
    // A slow line (about 250 KB a second), so the download takes a second or two.
    const client = await page.context().newCDPSession(page);
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions',
      { offline: false, latency: 40, downloadThroughput: 250 * 1024, uploadThroughput: -1 });
    await page.goto(siteUrl);
    await page.waitForFunction(() => document.body.classList.contains('running'), null, { timeout: 30000 });
    assert.equal(await page.locator('#loading').isVisible(), false, 'the bar goes with the first frame');

    const samples = await page.evaluate(() => window.__loadingSamples);
    const read = samples.map(([text, width]) => {
      const match = text.match(/^Loading… ([\d,]+) KB of ([\d,]+) KB$/);
      return match && { got: Number(match[1].replace(/,/g, '')), of: Number(match[2].replace(/,/g, '')),
        width: parseFloat(width) };
    }).filter(Boolean);
    assert.ok(read.length > 0, `no byte counts in ${JSON.stringify(samples.slice(0, 5))}`);
    const total = read[0].of;
    assert.ok(read.every((r) => r.of === total), 'the total stays');
    assert.ok(total > 1000, `${total} KB in all`);
    for (let i = 1; i < read.length; i++) {
      assert.ok(read[i].got >= read[i - 1].got && read[i].width >= read[i - 1].width,
        `went back: ${JSON.stringify(read[i - 1])} then ${JSON.stringify(read[i])}`);
    }
    const between = new Set(read.filter((r) => r.got > 0 && r.got < total).map((r) => r.got));
    assert.ok(between.size >= 5, `only ${[...between]} KB seen on the way`);
    const last = read[read.length - 1];
    assert.ok(last.got >= 0.9 * total && last.width >= 90, `ended at ${JSON.stringify(last)}`);
    assert.ok(Math.abs(last.width - (100 * last.got) / total) < 2, 'the bar is the share of bytes');
  } finally {
    await browser.close();
  }
});

const unable = {
  'no WebGL 2 at all': {
    initScript: () => { delete window.WebGL2RenderingContext; },
    message: /cannot run the game: it has no WebGL 2/,
    downloads: false,
  },
  'no WebAssembly': {
    initScript: () => { delete window.WebAssembly; },
    message: /cannot run the game: it has no WebAssembly/,
    downloads: false,
  },
  'WebGL 2 refused for the canvas (a blocked graphics driver)': {
    initScript: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    },
    message: /cannot draw the game: it has no WebGL 2/,
    downloads: true,
  },
};

for (const [what, { initScript, message, downloads }] of Object.entries(unable)) {
  test(`a browser with ${what} gets a message, not a blank page`, { timeout: 60000 }, async () => {
    const browser = await launch({ initScript, ratio: 1 });
    try {
      const { page } = browser;
      const requested = [];
      page.on('request', (request) => requested.push(new URL(request.url()).pathname));
      await page.goto(siteUrl);
      const problem = page.locator('#problem');
      await problem.waitFor({ state: 'visible', timeout: 30000 });
      assert.match(await problem.textContent(), message);
      assert.equal(await page.locator('#loading').isVisible(), false);
      assert.equal(await page.locator('#reload').isVisible(), true);
      // Nobody downloads a megabyte of code that cannot run.
      assert.equal(requested.some((p) => p.endsWith('.wasm')), downloads, requested.join(' '));
    } finally {
      await browser.close();
    }
  });
}
