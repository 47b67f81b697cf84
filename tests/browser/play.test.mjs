// Playing level 1 with taps, as a person does: a tap on the play control (with the mouse), then
// finger lifts on an enemy's body zones kill it; an insect thrown at the hostage loses the level
// and shows the lose view.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { launch } from './lib/browser.mjs';
import { Game, died, event, lost } from './lib/game.mjs';

// The test's own stand-ins for the vibration motor: one that counts pulses, and none at all.
const countVibrations = () => {
  window.vibrations = [];
  Object.defineProperty(Navigator.prototype, 'vibrate', {
    configurable: true,
    value: (pattern) => window.vibrations.push(pattern) > 0,
  });
};
const noVibration = () => {
  delete Navigator.prototype.vibrate;
};

test('taps on the first enemy\'s zones kill it', { timeout: 120000 }, async () => {
  const browser = await launch({ initScript: countVibrations });
  try {
    const game = await Game.open(browser.page);
    await game.tapControl('play', { mouse: true });
    await game.waitFor(event('control.press', 'playButton'), 'the play control to take the click');
    await game.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }),
      'the first enemy to chase');
    await game.killEnemies(['L1_s1_e1']);

    assert.ok(game.eatenZones('L1_s1_e1').size >= 3);
    // Every throw is a short pulse of the vibration motor, every eaten zone a longer one.
    const throws = game.events.filter(event('spawn', undefined, { template: 'bullet' })).length;
    const eaten = game.events.filter(event('haptic', undefined, { name: 'heavy' })).length;
    assert.ok(throws >= 3 && eaten >= 3);
    const pulses = await browser.page.evaluate(() => window.vibrations);
    assert.equal(pulses.length, throws + eaten);
    assert.equal(pulses.filter((ms) => ms === 12).length, throws);
    assert.equal(pulses.filter((ms) => ms === 30).length, eaten);
    assert.ok(game.find(died('L1_s1_e1')));
    assert.equal(game.find(lost), undefined);
    assert.deepEqual(browser.errors(), []);
  } finally {
    await browser.close();
  }
});

// On a browser without vibration (most desktops, iPhones) the throws go on silently.
test('an insect thrown at the hostage loses the level and shows the lose view', { timeout: 120000 }, async () => {
  const browser = await launch({ initScript: noVibration });
  try {
    const game = await Game.open(browser.page);
    await game.tapControl('play');
    await game.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }),
      'the character to stop at the first enemy');
    const hostageHit = event('object.active', 'L1_hostage1_insects', { active: true });
    for (let attempt = 0; attempt < 5 && !game.find(hostageHit); attempt++) {
      const [at] = await game.aim(['L1_hostage1_body'], 0);
      assert.ok(at, 'the hostage is on screen');
      await game.tap(at);
      await game.waitGameSeconds(0.7);
      await game.poll();
      assert.equal(game.find(died('L1_s1_e1')), undefined);
    }
    const hit = await game.waitFor(hostageHit, 'the insect to reach the hostage', 5000);
    const shown = await game.waitFor(lost, 'the lose view');
    // The hostage lost the level, not the enemy reaching the character.
    assert.equal(shown.frame, hit.frame);
    const replay = await browser.page.waitForFunction(() => window.__insect.control('replay'));
    assert.ok(await replay.jsonValue(), 'the lose view offers its replay control');
    assert.deepEqual(browser.errors(), []);
  } finally {
    await browser.close();
  }
});
