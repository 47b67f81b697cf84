// The page loads, draws the game and fits the screen: a drawn (not blank) frame, no console
// errors, a backing store of CSS size times devicePixelRatio that follows the window, and a
// canvas that does not let the browser scroll or zoom.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch, phone, siteUrl } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';
import { colourSpread, decodePng } from './lib/png.mjs';

test('the page loads and draws the game without console errors', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const game = await Game.open(browser.page, { fast: false });
    await game.waitGameSeconds(0.5);
    const picture = decodePng(await browser.page.screenshot());
    const spread = colourSpread(picture);
    assert.ok(spread.commonest < 0.9 && spread.colours > 8,
      `the screenshot looks blank: ${JSON.stringify(spread)}`);
    assert.equal(await game.label(), 'Level1');
    assert.equal(await browser.page.locator('#problem').isVisible(), false);
    assert.deepEqual(browser.errors(), []);
    assert.deepEqual(browser.ourWarnings(), []);
  } finally {
    await browser.close();
  }
});

test('the test hook is there only when the address asks for it', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    await page.goto(siteUrl);
    await page.waitForFunction(() => document.body.classList.contains('running'));
    assert.equal(await page.evaluate(() => typeof window.__insect), 'undefined');
    // Its exports answer nothing either.
    assert.equal(await page.evaluate(() => Module._insect_test_frame()), -1);
    // A new document: going from the address to the same one with a fragment would not reload.
    await page.goto('about:blank');
    await page.goto(siteUrl + '#test');
    await page.waitForFunction(() => window.__insect && window.__insect.frame() > 0);
    // Read-only: nothing on it can be replaced.
    assert.equal(await page.evaluate(() => Object.isFrozen(window.__insect)), true);
  } finally {
    await browser.close();
  }
});

// Whatever the frame rate, game time follows the clock: never faster, and at least a step for
// every frame drawn (at 60 frames a second, that is the clock; a slow machine draws fewer
// frames and catches up at most 8 steps in one, so the game slows down rather than stutters).
test('the game keeps to real time at any frame rate', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    await Game.open(page, { fast: false });
    const sample = () => page.evaluate(() => ({
      steps: window.__insect.frame(), drawn: window.__insect.drawn(), ms: performance.now(),
    }));
    const before = await sample();
    await page.waitForTimeout(2000);
    const after = await sample();
    const steps = after.steps - before.steps;
    const realSteps = ((after.ms - before.ms) / 1000) * 60;
    const drawn = after.drawn - before.drawn;
    assert.ok(steps <= realSteps + 2, `${steps} steps in ${realSteps.toFixed(1)} steps of time`);
    assert.ok(steps >= 0.9 * Math.min(realSteps - 2, drawn),
      `${steps} steps in ${realSteps.toFixed(1)} steps of time, ${drawn} frames`);
  } finally {
    await browser.close();
  }
});

test('the canvas backing store follows its CSS size and the pixel ratio', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    // fullres: the screen's ratio even on slow (software) frames; the drop is tested on its own.
    const game = await Game.open(page, { fast: false, options: ['fullres'] });
    const sizes = () => page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { css: [box.width, box.height], backing: [canvas.width, canvas.height] };
    });
    const fits = (s, ratio) =>
      Math.abs(s.backing[0] - s.css[0] * ratio) <= 1 && Math.abs(s.backing[1] - s.css[1] * ratio) <= 1;

    const portrait = await sizes();
    assert.deepEqual(portrait.css, [phone.width, phone.height], 'a portrait phone: all of the screen');
    assert.ok(fits(portrait, phone.ratio), JSON.stringify(portrait));

    // A wide window: a 9:16 column, sharp at the new size.
    await page.setViewportSize({ width: 1000, height: 700 });
    await game.waitGameSeconds(0.2);
    const wide = await sizes();
    assert.equal(wide.css[1], 700);
    assert.ok(Math.abs(wide.css[0] - 700 * 9 / 16) <= 1, JSON.stringify(wide));
    assert.ok(fits(wide, phone.ratio), JSON.stringify(wide));

    // The game's controls moved with the screen: the play control is inside the canvas.
    const play = await page.evaluate(() => window.__insect.control('play'));
    const box = await page.locator('#canvas').boundingBox();
    assert.ok(play[0] > box.x && play[0] < box.x + box.width && play[1] > box.y &&
      play[1] < box.y + box.height, `play control at ${play} outside the canvas`);
  } finally {
    await browser.close();
  }
});

test('the canvas keeps touches for the game: no scrolling or zooming', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    await Game.open(page, { fast: false });
    const touchAction = await page.evaluate(
      () => getComputedStyle(document.getElementById('canvas')).touchAction);
    assert.equal(touchAction, 'none');
    // Two quick taps and a swipe leave the page where it was, at its scale.
    await page.touchscreen.tap(200, 400);
    await page.touchscreen.tap(200, 400);
    const client = await page.context().newCDPSession(page);
    await client.send('Input.synthesizeScrollGesture',
      { x: 200, y: 600, yDistance: -400, gestureSourceType: 'touch' });
    const view = await page.evaluate(() => ({
      scroll: [window.scrollX, window.scrollY],
      scale: window.visualViewport ? window.visualViewport.scale : 1,
    }));
    assert.deepEqual(view, { scroll: [0, 0], scale: 1 });
  } finally {
    await browser.close();
  }
});
