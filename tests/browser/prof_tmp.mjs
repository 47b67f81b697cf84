import { launch } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';
const b = await launch();
const { page } = b;
const game = await Game.open(page, { fast: false });
const cdp = await page.context().newCDPSession(page);
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
await game.tapControl('play');
await cdp.send('Profiler.start');
for (let i = 0; i < 8; i++) { await game.waitGameSeconds(0.6); await game.tap([195, 380]); }
const { profile } = await cdp.send('Profiler.stop');
const self = new Map();
const dt = new Map();
for (let i = 0; i < profile.samples.length; i++) dt.set(profile.samples[i], (dt.get(profile.samples[i]) ?? 0) + (profile.timeDeltas[i] ?? 0));
let total = 0;
for (const n of profile.nodes) {
  const t = (dt.get(n.id) ?? 0) / 1000;
  const name = n.callFrame.functionName || '(anon)';
  if (['(idle)', '(program)', '(garbage collector)'].includes(name)) continue;
  self.set(name, (self.get(name) ?? 0) + t); total += t;
}
const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 40);
console.log('total ms', total.toFixed(0));
for (const [n, t] of top) console.log(t.toFixed(1).padStart(8), n.slice(0, 120));
await b.close();
