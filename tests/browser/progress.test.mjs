// Progress survives a reload through the browser's local storage, and where storage is
// unavailable (private modes throw on a write; blocked site data throws on any use) the game
// still plays, counting in memory, with exactly one console warning.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch } from './lib/browser.mjs';
import { Game, event } from './lib/game.mjs';

// Whole levels are played here: at a pixel ratio of 1 the software renderer keeps up better
// (the taps' scaling to the backing store is played at 2 in play.test.mjs).
const ratio = 1;

test('after winning level 1 and reloading the page the label shows Level2', { timeout: 180000 }, async () => {
  const browser = await launch({ ratio });
  try {
    const { page } = browser;
    let game = await Game.open(page);
    assert.equal(await game.label(), 'Level1');
    await game.winLevel1();
    await game.tapControl('next');
    await game.waitFor(event('label.text', 'levelLabel', { text: 'Level2' }), 'the next level');
    const stored = await page.evaluate(() => localStorage.getItem('insectrunner.storedInts'));
    assert.deepEqual(JSON.parse(stored), { Level: 1, Leveltrash: 1 });

    await page.reload();
    game = await Game.attach(page, game.stepsPerFrame);
    assert.equal(await game.label(), 'Level2');
    // The analytics calls of both loads and the win were kept too.
    const calls = JSON.parse(await page.evaluate(() => localStorage.getItem('insectrunner.analytics')));
    assert.deepEqual(calls.map((c) => c.name),
      ['game_started', 'game_started', 'game_finished', 'game_started', 'game_started',
        'game_started', 'game_started']);
    assert.equal(calls[2].completed, true);
    assert.deepEqual(browser.errors(), []);
    assert.deepEqual(browser.ourWarnings(), []);
  } finally {
    await browser.close();
  }
});

const brokenStorage = [
  {
    name: 'a write throws (private mode)',
    initScript: () => {
      Storage.prototype.setItem = () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      };
    },
  },
  {
    name: 'any use throws (site data blocked)',
    initScript: () => {
      Object.defineProperty(window, 'localStorage', {
        configurable: true,
        get: () => {
          throw new DOMException('Access is denied for this document.', 'SecurityError');
        },
      });
    },
  },
];

for (const broken of brokenStorage) {
  test(`without storage (${broken.name}) the game plays on with one warning`, { timeout: 180000 }, async () => {
    const browser = await launch({ initScript: broken.initScript, ratio });
    try {
      const game = await Game.open(browser.page);
      await game.winLevel1();
      await game.tapControl('next');
      await game.waitFor(event('label.text', 'levelLabel', { text: 'Level2' }),
        'the next level, counted in memory');
      // The refused write is recorded as such.
      const writes = game.events.filter(event('stored.write'));
      assert.deepEqual(writes.map((w) => [w.key, w.value, w.ok]),
        [['Leveltrash', 1, false], ['Level', 1, false]]);
      const warnings = browser.ourWarnings();
      assert.equal(warnings.length, 1, JSON.stringify(warnings));
      assert.match(warnings[0].text, /local storage/);
      assert.deepEqual(browser.errors(), []);
    } finally {
      await browser.close();
    }
  });
}
