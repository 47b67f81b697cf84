// Playing the page through its read-only test hook (window.__insect): the hook says where
// things are and what happened (the recorder's events); the tests act only as a player does,
// with taps on the screen.
import { siteUrl } from './browser.mjs';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ?test installs the hook; &fast advances the game this many steps (of 1/60 s) a displayed
// frame, whatever the frame rate, so that a tap lands as many steps after it was aimed on a busy
// machine as on an idle one.
export const fastStepsPerFrame = 3;

// A matcher of recorder events: the name, the object, and values the event must have.
export const event = (name, object, values = {}) => (e) =>
  e.event === name && (object === undefined || e.object === object) &&
  Object.entries(values).every(([key, value]) => e[key] === value);

export const lost = event('view.show', 'loseView');
export const won = event('view.show', 'winView');
export const died = (enemy) => event('object.active', enemy, { active: false });

const zoneNames = ['belly', 'legR', 'legL', 'head', 'handR', 'handL'];

export class Game {
  // `stepsPerFrame`: 0 when the game follows the page's clock.
  constructor(page, stepsPerFrame) {
    this.page = page;
    this.stepsPerFrame = stepsPerFrame;
    this.events = [];
    this.next = 0;
  }

  // Opens the page with the hook (and `fast` unless told otherwise) and waits for its first frames.
  // `options`: more address options (['fullres']); `url`: a site other than the shared one.
  static async open(page, { fast = true, options = [], url = siteUrl } = {}) {
    await page.goto(url + '?' + ['test', ...(fast ? ['fast'] : []), ...options].join('&'));
    return Game.attach(page, fast ? fastStepsPerFrame : 0);
  }

  // After a navigation or a reload of the page.
  static async attach(page, stepsPerFrame) {
    await page.waitForFunction(() => window.__insect && window.__insect.frame() > 2, null,
      { timeout: 15000 });
    return new Game(page, stepsPerFrame);
  }

  async poll() {
    const answer = await this.page.evaluate((since) => window.__insect.events(since), this.next);
    this.events.push(...answer.events);
    this.next = answer.next;
    return answer.events;
  }

  find(match) {
    return this.events.find(match);
  }

  async waitFor(match, what, timeoutMs = 30000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      await this.poll();
      const found = this.find(match);
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await sleep(40);
    }
  }

  // Waits for this much game time to pass.
  async waitGameSeconds(seconds) {
    const target = (await this.frame()) + Math.ceil(seconds * 60);
    await this.page.waitForFunction((frame) => window.__insect.frame() >= frame, target,
      { timeout: 30000, polling: 16 });
  }

  frame() {
    return this.page.evaluate(() => window.__insect.frame());
  }

  label() {
    return this.page.evaluate(() => window.__insect.label());
  }

  // A finger lifted at a point of the page (CSS pixels).
  async tap([x, y]) {
    await this.page.touchscreen.tap(x, y);
  }

  async tapControl(name, { mouse = false } = {}) {
    const at = await this.page.waitForFunction((n) => window.__insect.control(n), name,
      { timeout: 30000 });
    const [x, y] = await at.jsonValue();
    if (mouse) await this.page.mouse.click(x, y);
    else await this.tap([x, y]);
  }

  // Where each object will be on the page `leadSeconds` of game time from now, from how it moved
  // over the last two frames; null for one that is not on screen.
  aim(ids, leadSeconds) {
    return this.page.evaluate(async ([targets, lead]) => {
      const hook = window.__insect;
      const nextFrame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const first = targets.map((id) => hook.screenOf(id));
      const firstFrame = hook.frame();
      await nextFrame();
      await nextFrame();
      const frames = hook.frame() - firstFrame;
      return targets.map((id, i) => {
        const now = hook.screenOf(id);
        if (!now || !first[i] || frames <= 0) return now;
        const ahead = (lead * 60) / frames;
        return [now[0] + (now[0] - first[i][0]) * ahead, now[1] + (now[1] - first[i][1]) * ahead];
      });
    }, [ids, leadSeconds]);
  }

  // The zones of an enemy an insect has eaten so far.
  eatenZones(enemy) {
    const zones = new Set(zoneNames.map((z) => `${enemy}_${z}`));
    return new Set(this.events.filter((e) => e.event === 'dissolve' && zones.has(e.object))
      .map((e) => e.object));
  }

  // Throws at the zones of these enemies (the nearest first, as a player would) until every one
  // of them has died; fails if the level is lost on the way.
  async killEnemies(enemies, timeoutMs = 60000) {
    const deadline = Date.now() + timeoutMs;
    // The insect's flight, plus the frame or so between looking and the tap landing.
    const lead = 0.3 + (1.5 * Math.max(1, this.stepsPerFrame)) / 60;
    for (;;) {
      await this.poll();
      if (this.find(lost)) throw new Error(`the level was lost while killing ${enemies.join(', ')}`);
      const living = enemies.filter((e) => !this.find(died(e)));
      if (living.length === 0) return;
      if (Date.now() > deadline) {
        throw new Error(`${living.join(', ')} still alive; eaten: ` +
          living.map((e) => [...this.eatenZones(e)].join(' ')).join('; '));
      }
      // Three eaten zones and the enemy's death is on its way: no need to throw at it.
      const zones = [];
      for (const enemy of living) {
        const eaten = this.eatenZones(enemy);
        if (eaten.size >= 3) continue;
        zones.push(zoneNames.map((z) => `${enemy}_${z}`).find((z) => !eaten.has(z)));
      }
      const targets = zones.length > 0 ? (await this.aim(zones, lead)).filter(Boolean) : [];
      if (targets.length === 0) {
        await this.waitGameSeconds(0.25);
        continue;
      }
      // Nearest: lowest on the screen.
      targets.sort((a, b) => b[1] - a[1]);
      await this.tap(targets[0]);
      // The thrower takes a new throw only half a second after the last one.
      await this.waitGameSeconds(0.55);
    }
  }

  // Plays level 1 to its win view: the play control, the enemies of both stops, the run to the
  // finish.
  async winLevel1() {
    await this.tapControl('play');
    await this.waitFor(event('anim.bool', 'L1_s1_e1', { name: 'Run', value: true }),
      'the first enemy to chase');
    await this.killEnemies(['L1_s1_e1']);
    await this.waitFor(event('anim.bool', 'L1_s2_e1', { name: 'Run', value: true }),
      'the second stop\'s enemies to chase');
    await this.killEnemies(['L1_s2_e1', 'L1_s2_e2']);
    await this.waitFor(won, 'the win view', 60000);
  }
}
