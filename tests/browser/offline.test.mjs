// Offline play: after one visit the service worker has the build, so with the server gone a
// reload starts the game and a level plays; a new build on the server is taken on the next visit
// and the old copy dropped. A browser whose service worker or cache storage fails plays from the
// network all the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch } from './lib/browser.mjs';
import { Game, event } from './lib/game.mjs';
import { SiteServer } from './lib/server.mjs';

const controlled = (page) => page.waitForFunction(
  () => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
const cacheNames = (page) => page.evaluate(() => caches.keys());

test('after one visit the game starts and plays with the server gone, and takes a new build', { timeout: 120000 }, async () => {
  const server = await SiteServer.create();
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    await server.start();
    await Game.open(page, { url: server.url });
    await controlled(page);
    const [kept] = await cacheNames(page);
    assert.match(kept, /^insect-runner-[0-9a-f]{12}$/);

    await server.stop();
    await page.reload();
    const offline = await Game.attach(page, 3);
    assert.equal(await offline.label(), 'Level1');
    await offline.tapControl('play');
    await offline.waitFor(event('control.press', undefined, { name: 'play' }), 'the play control');
    await offline.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }),
      'the run to the first enemy, offline');
    assert.equal(await page.locator('#problem').isVisible(), false);

    // A new build: another page and another worker. The next visit shows the new page at once.
    server.edit('index.html', (text) => text.replace('<title>', '<meta name="build" content="second">\n<title>'));
    server.edit('sw.js', (text) => text.replace(/"version": "[0-9a-f]+"/, '"version": "0123456789ab"'));
    await server.start();
    await page.reload();
    await Game.attach(page, 3);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name=build]')?.content), 'second');
    // The new worker keeps the new build and drops the old one.
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      return keys.length === 1 && keys[0] === 'insect-runner-0123456789ab';
    }, null, { timeout: 30000, polling: 200 });
  } finally {
    await browser.close();
    await server.close();
  }
});

// A private mode that refuses service workers.
const refusingWorkers = () => {
  navigator.serviceWorker.register = () => Promise.reject(new DOMException('refused', 'SecurityError'));
};

test('when service workers are refused the game plays from the network', { timeout: 60000 }, async () => {
  const browser = await launch({ initScript: refusingWorkers, ratio: 1 });
  try {
    const { page } = browser;
    const game = await Game.open(page);
    await game.tapControl('play');
    await game.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }), 'the run');
    await page.reload();
    await Game.attach(page, 3);
    assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
    assert.equal(await page.locator('#problem').isVisible(), false);
    assert.deepEqual(browser.errors(), []);
    assert.deepEqual(browser.ourWarnings(), []);
  } finally {
    await browser.close();
  }
});

test('when the worker\'s cache fails (storage full) it keeps nothing and the game plays from the network', { timeout: 60000 }, async () => {
  const server = await SiteServer.create();
  // The worker's storage refuses every cache, as a full one does.
  server.edit('sw.js', (text) =>
    'caches.open = () => Promise.reject(new DOMException("full", "QuotaExceededError"));\n' + text);
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    await server.start();
    await Game.open(page, { url: server.url });
    await controlled(page);
    assert.deepEqual(await cacheNames(page), []);
    await page.reload();
    const game = await Game.attach(page, 3);
    await game.tapControl('play');
    await game.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }), 'the run');
    assert.equal(await page.locator('#problem').isVisible(), false);
    assert.deepEqual(browser.errors(), []);
  } finally {
    await browser.close();
    await server.close();
  }
});
