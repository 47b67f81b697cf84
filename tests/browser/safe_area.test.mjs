// A phone with a notch and a home bar: the canvas, and so the level label at its top, stays
// inside the safe area (env(safe-area-inset-*)), the notch's strip painted in the page's colour.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch, phone } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';

test('the canvas keeps clear of the notch and the home bar', { timeout: 60000 }, async () => {
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    const insets = { top: 47, bottom: 34 };
    const client = await page.context().newCDPSession(page);
    await client.send('Emulation.setSafeAreaInsetsOverride', { insets });
    const game = await Game.open(page, { options: ['fullres'] });
    const box = await page.locator('#canvas').boundingBox();
    assert.deepEqual([box.x, box.y, box.width, box.height],
      [0, insets.top, phone.width, phone.height - insets.top - insets.bottom]);
    // The game lays itself out on that canvas: its controls are inside it.
    const play = await page.evaluate(() => window.__insect.control('play'));
    assert.ok(play[1] > insets.top && play[1] < phone.height - insets.bottom, `play at ${play}`);
    assert.equal(await game.label(), 'Level1');
  } finally {
    await browser.close();
  }
});
