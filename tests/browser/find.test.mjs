// Finds the enemy, the hostage and the thrown insect in the page's picture, where the game's
// camera puts them. The picture is read from the canvas in the same animation frame the game drew
// it in, together with the hook's screen positions of the things in it, so the two agree however
// slowly the browser runs. Each thing's place is a rectangle around the points the hook gives
// (an enemy's zones, a hostage's feet and head, the insect); inside it, most pixels must be of
// colours that the ground around the place does not have, or for the insect, have changed since
// the frame before the throw. Nothing here knows how they are drawn
// (shapes, colours, models), only where the scene says they are.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { launch } from './lib/browser.mjs';
import { Game, event } from './lib/game.mjs';
import { decodePng } from './lib/png.mjs';

const enemy = 'L1_s1_e1';
const enemyParts = ['head', 'belly', 'handR', 'handL', 'legR', 'legL'].map((z) => `${enemy}_${z}`);
const hostageParts = ['L1_hostage1_body', 'L1_hostage1_head'];

// In the page: waits for the first thrown insect to be this many game frames into its flight,
// then, in that animation frame (after the game has drawn it), returns the canvas as a PNG, the
// last frame drawn before the throw (as a PNG too), and every named object's place in canvas
// pixels.
async function captureInFlight([ids, framesIn]) {
  const hook = window.__insect;
  const canvas = document.querySelector('canvas');
  const box = canvas.getBoundingClientRect();
  const toCanvas = (p) => p && [(p[0] - box.left) * (canvas.width / box.width),
    (p[1] - box.top) * (canvas.height / box.height)];
  const before = document.createElement('canvas');
  before.width = canvas.width;
  before.height = canvas.height;
  let since = 0;
  let spawned = null;
  for (let tries = 0; tries < 600; tries++) {
    // Our callback runs after the game's in the same frame: it asked for its frame first.
    await new Promise((resolve) => requestAnimationFrame(resolve));
    const answer = hook.events(since);
    since = answer.next;
    spawned ??= answer.events.find((e) => e.event === 'spawn' && e.template === 'bullet');
    if (!spawned) {
      before.getContext('2d').drawImage(canvas, 0, 0);
      continue;
    }
    if (hook.frame() < spawned.frame + framesIn) continue;
    const places = {};
    for (const id of [...ids, spawned.object]) places[id] = toCanvas(hook.screenOf(id));
    return { png: canvas.toDataURL('image/png'), before: before.toDataURL('image/png'), places,
      insect: spawned.object, frame: hook.frame(), ratio: canvas.width / box.width };
  }
  return null;
}

// The smallest rectangle holding the points, grown by `part` of its size (and at least `least`
// pixels) on every side.
function around(points, part, least) {
  const xs = points.map((p) => p[0]);
  const ys = points.map((p) => p[1]);
  const r = { x0: Math.min(...xs), y0: Math.min(...ys), x1: Math.max(...xs), y1: Math.max(...ys) };
  const gx = Math.max(least, part * (r.x1 - r.x0));
  const gy = Math.max(least, part * (r.y1 - r.y0));
  return { x0: r.x0 - gx, y0: r.y0 - gy, x1: r.x1 + gx, y1: r.y1 + gy };
}

function grown(r, part) {
  const gx = part * (r.x1 - r.x0);
  const gy = part * (r.y1 - r.y0);
  return { x0: r.x0 - gx, y0: r.y0 - gy, x1: r.x1 + gx, y1: r.y1 + gy };
}

// The part of the place's pixels that changed from one picture to the other.
function changed(a, b, place) {
  let looked = 0;
  let moved = 0;
  for (let y = Math.max(0, Math.floor(place.y0)); y < Math.min(a.height, place.y1); y++) {
    for (let x = Math.max(0, Math.floor(place.x0)); x < Math.min(a.width, place.x1); x++) {
      const i = (y * a.width + x) * 4;
      looked++;
      if ([0, 1, 2].some((c) => Math.abs(a.rgba[i + c] - b.rgba[i + c]) > 24)) moved++;
    }
  }
  return { part: looked > 0 ? moved / looked : 0, looked };
}

const inside = (r, x, y) => x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
// Colours in steps of 16 a channel; near white is left out (the onboarding pointer's ring, drawn
// over the enemy, must not count as the enemy).
const binOf = (rgba, i) => ((rgba[i] >> 4) << 8) | ((rgba[i + 1] >> 4) << 4) | (rgba[i + 2] >> 4);
const nearWhite = (rgba, i) => rgba[i] > 235 && rgba[i + 1] > 235 && rgba[i + 2] > 235;

// The part of the place's pixels whose colour (or a colour a step from it) is rare in a band of
// ground around the place: what stands there and not around it.
function standOut(picture, place) {
  const { width, height, rgba } = picture;
  const outer = grown(place, 0.9);
  const inner = grown(place, 0.3);
  const counts = new Map();
  let ring = 0;
  for (let y = Math.max(0, Math.floor(outer.y0)); y < Math.min(height, outer.y1); y++) {
    for (let x = Math.max(0, Math.floor(outer.x0)); x < Math.min(width, outer.x1); x++) {
      if (inside(inner, x, y)) continue;
      const i = (y * width + x) * 4;
      if (nearWhite(rgba, i)) continue;
      const bin = binOf(rgba, i);
      counts.set(bin, (counts.get(bin) ?? 0) + 1);
      ring++;
    }
  }
  const common = (bin) => {
    const r = bin >> 8;
    const g = (bin >> 4) & 15;
    const b = bin & 15;
    let n = 0;
    for (let dr = -1; dr <= 1; dr++) {
      for (let dg = -1; dg <= 1; dg++) {
        for (let db = -1; db <= 1; db++) n += counts.get(((r + dr) << 8) | ((g + dg) << 4) | (b + db)) ?? 0;
      }
    }
    return n > 0.004 * ring;
  };
  let looked = 0;
  let novel = 0;
  for (let y = Math.max(0, Math.floor(place.y0)); y < Math.min(height, place.y1); y++) {
    for (let x = Math.max(0, Math.floor(place.x0)); x < Math.min(width, place.x1); x++) {
      const i = (y * width + x) * 4;
      if (nearWhite(rgba, i)) continue;
      looked++;
      if (!common(binOf(rgba, i))) novel++;
    }
  }
  return { part: looked > 0 ? novel / looked : 0, looked, ring };
}

test('the enemy, the hostage and the thrown insect are drawn where the camera puts them', { timeout: 120000 }, async () => {
  const browser = await launch();
  try {
    const game = await Game.open(browser.page);
    await game.tapControl('play');
    await game.waitFor(event('anim.bool', enemy, { name: 'Run', value: true }),
      'the character to stop at the first enemy');
    const capture = browser.page.evaluate(captureInFlight, [[...enemyParts, ...hostageParts], 6]);
    // A throw is taken once the thrower is ready: tap until one is.
    const thrown = event('spawn', undefined, { template: 'bullet' });
    for (let attempt = 0; attempt < 8 && !game.find(thrown); attempt++) {
      const [belly] = await game.aim([`${enemy}_belly`], 0.3);
      assert.ok(belly, 'the enemy is on screen');
      await game.tap(belly);
      await game.waitGameSeconds(0.3);
      await game.poll();
    }
    assert.ok(game.find(thrown), 'no insect was thrown');
    const shot = await capture;
    assert.ok(shot, 'the insect\'s flight was not seen');
    const picture = decodePng(Buffer.from(shot.png.split(',')[1], 'base64'));
    const before = decodePng(Buffer.from(shot.before.split(',')[1], 'base64'));
    const { places } = shot;
    for (const id of [...enemyParts, ...hostageParts, shot.insect]) {
      assert.ok(places[id], `${id} is off the screen at frame ${shot.frame}`);
    }

    const subjects = [
      // The zones' centres, out to the edges of the head, hands and feet.
      { name: 'the enemy', place: around(enemyParts.map((id) => places[id]), 0.3, 6), least: 0.12 },
      // The body's middle and the head (the points are their colliders' centres, 0.9 and 2.05
      // units up): from the feet to above the head, and as wide as raised arms.
      {
        name: 'the hostage',
        place: (() => {
          const [middle, head] = hostageParts.map((id) => places[id]);
          const unit = Math.abs(middle[1] - head[1]) / 1.15;
          return { x0: middle[0] - 0.6 * unit, x1: middle[0] + 0.6 * unit, y0: head[1] - 0.4 * unit,
            y1: middle[1] + 0.9 * unit };
        })(),
        least: 0.12,
      },
    ];
    // A small thing in flight, with a trail of its own colour: found by what changed around its
    // centre since the frame before the throw.
    const insectPlace = around([places[shot.insect]], 0, 6 * shot.ratio);
    const problems = [];
    for (const s of subjects) {
      const found = standOut(picture, s.place);
      if (found.looked < 60) problems.push(`${s.name}'s place is too small: ${JSON.stringify(s.place)}`);
      console.log(`${s.name}: ${(found.part * 100).toFixed(1)} % of ${found.looked} pixels stand out`);
      if (found.part < s.least) {
        problems.push(`${s.name} is not at ${JSON.stringify(s.place)}: ${(found.part * 100).toFixed(1)} % ` +
          `of ${found.looked} pixels stand out from the ground around (frame ${shot.frame})`);
      }
    }
    const flight = changed(picture, before, insectPlace);
    console.log(`the thrown insect: ${(flight.part * 100).toFixed(1)} % of ${flight.looked} pixels changed`);
    if (flight.looked < 60 || flight.part < 0.5) {
      problems.push(`the thrown insect is not at ${JSON.stringify(insectPlace)}: ` +
        `${(flight.part * 100).toFixed(1)} % of ${flight.looked} pixels changed since the throw`);
    }
    if (problems.length > 0) {
      const kept = path.join(os.tmpdir(), `find-test-${process.pid}.png`);
      fs.writeFileSync(kept, Buffer.from(shot.png.split(',')[1], 'base64'));
      fs.writeFileSync(kept.replace('.png', '-before.png'), Buffer.from(shot.before.split(',')[1], 'base64'));
      problems.push(`the picture is kept in ${kept}`);
    }
    assert.deepEqual(problems, []);
    assert.deepEqual(browser.errors(), []);
  } finally {
    await browser.close();
  }
});
