// A hidden page pauses the game: no game time passes while it is hidden, and after it the game
// waits for "Tap to continue", a tap that goes to no control of the game. A phone turned sideways
// shows the "turn your phone" panel over a paused game, with the canvas neither cut nor stretched.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch, phone, siteUrl } from './lib/browser.mjs';
import { Game, event, sleep } from './lib/game.mjs';

// What the page sees when the browser hides it (another tab, the home screen, a locked phone).
const setVisibility = (page, state) => page.evaluate((s) => {
  Object.defineProperty(document, 'visibilityState', { get: () => s, configurable: true });
  Object.defineProperty(document, 'hidden', { get: () => s === 'hidden', configurable: true });
  document.dispatchEvent(new Event('visibilitychange'));
}, state);

const pausePanel = (page) => page.locator('#paused');

test('a hidden page passes no game time and comes back to "Tap to continue"', { timeout: 60000 }, async () => {
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    const game = await Game.open(page);
    const play = await page.evaluate(() => window.__insect.control('play'));
    assert.equal(await pausePanel(page).isVisible(), false);

    await setVisibility(page, 'hidden');
    const hiddenAt = await game.frame();
    await sleep(1000);
    assert.equal(await game.frame(), hiddenAt, 'game time passed while hidden');
    await setVisibility(page, 'visible');
    await sleep(500);
    assert.equal(await game.frame(), hiddenAt, 'the game went on before the tap');
    assert.equal(await pausePanel(page).isVisible(), true);
    assert.equal((await pausePanel(page).textContent()).trim(), 'Tap to continue');

    // The tap that continues lands where the play control is, and does not press it.
    await game.tap(play);
    await game.waitGameSeconds(0.5);
    assert.equal(await pausePanel(page).isVisible(), false);
    await game.poll();
    assert.equal(game.find(event('control.press')), undefined, 'the continuing tap pressed a control');
    await game.tapControl('play');
    await game.waitFor(event('control.press', undefined, { name: 'play' }), 'the play control');
  } finally {
    await browser.close();
  }
});

test('a page opened hidden (a background tab) starts the game paused', { timeout: 60000 }, async () => {
  const hidden = () => {
    Object.defineProperty(document, 'visibilityState', { get: () => 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { get: () => true, configurable: true });
  };
  const browser = await launch({ initScript: hidden, ratio: 1 });
  try {
    const { page } = browser;
    await page.goto(siteUrl + '?test');
    await page.waitForFunction(() => document.body.classList.contains('running') && window.__insect,
      null, { timeout: 15000 });
    await sleep(1000);
    assert.equal(await page.evaluate(() => window.__insect.frame()), 0, 'game time passed while hidden');
    await setVisibility(page, 'visible');
    assert.equal(await pausePanel(page).isVisible(), true);
    await page.locator('#pause-cover').click();
    await page.waitForFunction(() => window.__insect.frame() > 10, null, { timeout: 15000 });
  } finally {
    await browser.close();
  }
});

test('pagehide pauses too, in the middle of a run', { timeout: 60000 }, async () => {
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    const game = await Game.open(page);
    await game.tapControl('play');
    await game.waitGameSeconds(0.3);
    await page.evaluate(() => window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: true })));
    const at = await game.frame();
    await sleep(700);
    assert.equal(await game.frame(), at);
    assert.equal(await pausePanel(page).isVisible(), true);
    await page.locator('#pause-cover').click();
    await game.waitGameSeconds(0.2);
  } finally {
    await browser.close();
  }
});

test('a phone held sideways shows the turn panel over a paused game', { timeout: 60000 }, async () => {
  const browser = await launch({ ratio: 1 });
  try {
    const { page } = browser;
    const game = await Game.open(page);
    await page.setViewportSize({ width: phone.height, height: phone.width });
    const turn = page.locator('#turn');
    await turn.waitFor({ state: 'visible', timeout: 5000 });
    assert.match(await turn.textContent(), /Turn your phone upright/);
    const at = await game.frame();
    await sleep(700);
    assert.equal(await game.frame(), at, 'the game ran while sideways');
    // Under the panel the canvas keeps its 9:16 shape, whole on the screen.
    const box = await page.locator('#canvas').boundingBox();
    assert.ok(Math.abs(box.width / box.height - 9 / 16) < 0.01, JSON.stringify(box));
    assert.ok(box.y >= 0 && box.y + box.height <= phone.width + 0.5, JSON.stringify(box));

    await page.setViewportSize({ width: phone.width, height: phone.height });
    await turn.waitFor({ state: 'hidden', timeout: 5000 });
    assert.equal(await pausePanel(page).isVisible(), true);
    assert.equal(await game.frame(), at);
    await page.locator('#pause-cover').click();
    await game.waitGameSeconds(0.2);
  } finally {
    await browser.close();
  }
});
