// When the browser takes the WebGL context away, the page says so in words and offers a reload
// that brings the game back.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';

test('a lost WebGL context shows a message and a reload that works', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    await Game.open(page, { fast: false });
    await page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      gl.getExtension('WEBGL_lose_context').loseContext();
    });
    const problem = page.locator('#problem');
    await problem.waitFor({ state: 'visible', timeout: 5000 });
    assert.match(await problem.innerText(), /WebGL/);
    // The game stops with its context.
    const frame = await page.evaluate(() => window.__insect.frame());
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => window.__insect.frame()), frame);

    await Promise.all([page.waitForEvent('load'), page.locator('#reload').click()]);
    const game = await Game.attach(page, 0);
    assert.equal(await game.label(), 'Level1');
    assert.equal(await problem.isVisible(), false);
    assert.deepEqual(browser.errors(), []);
  } finally {
    await browser.close();
  }
});
