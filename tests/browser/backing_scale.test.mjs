// The canvas' backing ratio on fill-bound phones (web/backing_scale.js): down from the device's
// ratio to 2, then 1.5, on long frames; back up on quick ones, more slowly after a step up that
// was slow again; pauses are no load. Then the page itself: slow frames lower its backing store,
// never below 1.5, and ?fullres keeps the device's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

import { launch, phone } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';

function loadBackingScale() {
  const source = fs.readFileSync(new URL('../../web/backing_scale.js', import.meta.url), 'utf8');
  const context = { module: { exports: {} } };
  vm.runInNewContext(source, context);
  return context.module.exports;
}
const BackingScale = loadBackingScale();
const perWindow = BackingScale.framesPerWindow;
const slow = 40;
const fast = 16;

// Feeds whole windows of one interval; returns the ratios after each window.
function feed(scale, intervalMs, windows) {
  const ratios = [];
  for (let w = 0; w < windows; w++) {
    for (let f = 0; f < perWindow; f++) scale.frame(intervalMs);
    ratios.push(scale.ratio);
  }
  return ratios;
}

test('the ratios tried for each device ratio, sharpest first', () => {
  const cases = [[3, [3, 2, 1.5]], [2.625, [2.625, 2, 1.5]], [2, [2, 1.5]], [1.75, [1.75, 1.5]],
    [1.5, [1.5]], [1, [1]], [0, [1]]];
  for (const [device, levels] of cases) {
    assert.deepEqual([...new BackingScale(device).levels], levels, `device ratio ${device}`);
  }
});

test('long frames step the ratio down, one window at a time, to 1.5 and no lower', () => {
  const scale = new BackingScale(3);
  assert.deepEqual(feed(scale, slow, 4), [2, 1.5, 1.5, 1.5]);
  assert.deepEqual(feed(new BackingScale(1), slow, 3), [1, 1, 1]);
  // A window not yet full changes nothing.
  const partial = new BackingScale(3);
  for (let f = 0; f < perWindow - 1; f++) assert.equal(partial.frame(slow), false);
  assert.equal(partial.frame(slow), true);
  assert.equal(partial.ratio, 2);
});

test('the median judges a window: a few long frames do not lower it', () => {
  const scale = new BackingScale(3);
  for (let f = 0; f < perWindow; f++) scale.frame(f < perWindow / 2 - 1 ? 60 : fast);
  assert.equal(scale.ratio, 3);
  for (let f = 0; f < perWindow; f++) scale.frame(f < perWindow / 2 + 1 ? 60 : fast);
  assert.equal(scale.ratio, 2);
});

test('stalls of over a second are not counted as load', () => {
  const scale = new BackingScale(3);
  assert.deepEqual(feed(scale, 1500, 3), [3, 3, 3]);
  for (const bad of [0, -5, NaN, undefined]) assert.equal(scale.frame(bad), false);
  assert.equal(scale.intervals.length, 0);
});

test('quick frames bring the sharpness back after four windows', () => {
  const scale = new BackingScale(3);
  feed(scale, slow, 2);
  assert.equal(scale.ratio, 1.5);
  assert.deepEqual(feed(scale, fast, 8), [1.5, 1.5, 1.5, 2, 2, 2, 2, 3]);
  // Frames neither quick nor slow hold the ratio where it is.
  const middle = new BackingScale(3);
  feed(middle, slow, 1);
  assert.deepEqual(feed(middle, 20, 10), Array(10).fill(2));
});

test('a step up that is slow again makes the next try wait twice as long', () => {
  const scale = new BackingScale(2);
  feed(scale, slow, 1);
  feed(scale, fast, 4);
  assert.equal(scale.ratio, 2);
  feed(scale, slow, 1);
  assert.equal(scale.ratio, 1.5);
  const ratios = feed(scale, fast, 8);
  assert.deepEqual(ratios, [1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 2]);
});

test('a new device ratio starts again at its sharpest', () => {
  const scale = new BackingScale(3);
  feed(scale, slow, 2);
  scale.setDeviceRatio(2);
  assert.deepEqual([scale.ratio, [...scale.levels]], [2, [2, 1.5]]);
});

// Frames of at least 45 ms, whatever the machine: a phone that cannot fill its pixels.
const slowFrames = () => {
  const spin = () => {
    const until = performance.now() + 45;
    while (performance.now() < until) { /* the GPU's share of a fill-bound frame */ }
    requestAnimationFrame(spin);
  };
  requestAnimationFrame(spin);
};

const backing = (page) => page.evaluate(() => {
  const canvas = document.getElementById('canvas');
  const box = canvas.getBoundingClientRect();
  return { ratio: window.__insect.backingRatio(), width: canvas.width, css: box.width };
});

test('on slow frames the page draws fewer pixels, down to 1.5 per CSS pixel', { timeout: 120000 }, async () => {
  const browser = await launch({ initScript: slowFrames, ratio: 3 });
  try {
    const { page } = browser;
    const game = await Game.open(page, { fast: false });
    // A small screen, so that software WebGL draws even three pixels a CSS pixel in a few ms.
    const small = { width: 200, height: 356 };
    await page.setViewportSize(small);
    await page.waitForFunction((width) => document.getElementById('canvas').getBoundingClientRect().width === width,
      small.width);
    await page.waitForTimeout(200);
    // Every ratio the page draws at, as it changes (read each frame in the page).
    await page.evaluate(() => {
      window.__ratios = [window.__insect.backingRatio()];
      const watch = () => {
        const ratio = window.__insect.backingRatio();
        if (ratio !== window.__ratios[window.__ratios.length - 1]) window.__ratios.push(ratio);
        requestAnimationFrame(watch);
      };
      requestAnimationFrame(watch);
    });
    await page.waitForFunction(() => {
      const canvas = document.getElementById('canvas');
      const ratio = window.__insect.backingRatio();
      return ratio === 1.5 && Math.abs(canvas.width - canvas.getBoundingClientRect().width * ratio) <= 1;
    }, null, { timeout: 60000, polling: 100 });
    // By way of 2 (already there, on a slow start, when the watch began).
    const ratios = await page.evaluate(() => window.__ratios);
    assert.ok(['3,2,1.5', '2,1.5'].includes(ratios.join()), `ratios: ${ratios}`);
    await page.waitForTimeout(3000);
    const last = await backing(page);
    assert.equal(last.ratio, 1.5);
    assert.equal(last.width, Math.round(small.width * 1.5));
    // The game drew at the new size: its controls are where the canvas is.
    const play = await page.evaluate(() => window.__insect.control('play'));
    assert.ok(play && play[0] > 0 && play[0] < small.width && play[1] > 0 && play[1] < small.height, `${play}`);
    assert.equal(await game.label(), 'Level1');
  } finally {
    await browser.close();
  }
});

test('?fullres keeps the device ratio on slow frames', { timeout: 60000 }, async () => {
  const browser = await launch({ initScript: slowFrames, ratio: 3 });
  try {
    const { page } = browser;
    await Game.open(page, { fast: false, options: ['fullres'] });
    await page.waitForTimeout(5000);
    const now = await backing(page);
    assert.deepEqual([now.ratio, now.width], [3, phone.width * 3]);
  } finally {
    await browser.close();
  }
});
