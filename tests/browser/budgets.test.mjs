// The download and start-up budgets of the page (docs/performance.md): everything the page
// loads at most 2 MB, 700 KB gzip; the first frame drawn at most 1.5 s after navigation. The
// frame times during play are measured and reported, not judged: software WebGL is no phone.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import zlib from 'node:zlib';

import { launch, siteUrl } from './lib/browser.mjs';
import { Game } from './lib/game.mjs';

const budget = { bytes: 2000000, gzipBytes: 700000, firstFrameMs: 1500 };

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
};

test('the page downloads within budget, draws its first frame in time, and works offline', { timeout: 60000 }, async (t) => {
  const browser = await launch();
  try {
    const { page } = browser;
    const responses = [];
    const foreign = [];
    page.on('request', (request) => {
      if (!request.url().startsWith(new URL(siteUrl).origin)) foreign.push(request.url());
    });
    page.on('response', (response) => responses.push(response));
    const game = await Game.open(page, { fast: false });

    const files = [];
    for (const response of responses) {
      const body = await response.body();
      files.push({ url: new URL(response.url()).pathname, bytes: body.length,
        gzipBytes: zlib.gzipSync(body, { level: 9 }).length });
    }
    const total = files.reduce((sum, f) => sum + f.bytes, 0);
    const gzipTotal = files.reduce((sum, f) => sum + f.gzipBytes, 0);
    for (const f of files) t.diagnostic(`${f.url}: ${f.bytes} bytes, ${f.gzipBytes} gzip`);
    t.diagnostic(`download: ${total} bytes, ${gzipTotal} gzip (-9)`);
    assert.ok(files.some((f) => f.url.endsWith('.wasm')) && files.some((f) => f.url.endsWith('.data')));
    assert.deepEqual(foreign, [], 'the page loads nothing from elsewhere: it works offline');
    assert.ok(total <= budget.bytes, `${total} bytes`);
    assert.ok(gzipTotal <= budget.gzipBytes, `${gzipTotal} bytes gzip`);

    // The start-up's steps, as the game marks them on the page's timeline.
    const steps = ['start', 'scene-parsed', 'context-created', 'scene-loaded', 'renderer-ready',
      'first-frame'];
    const marks = await page.evaluate((names) => names.map(
      (name) => performance.getEntriesByName(`insect-${name}`)[0]?.startTime ?? NaN), steps);
    const downloaded = await page.evaluate(
      () => Math.max(...performance.getEntriesByType('resource').map((e) => e.responseEnd)));
    const firstFrame = marks[steps.length - 1];
    t.diagnostic(`first frame: ${firstFrame.toFixed(0)} ms after navigation (downloads done at ` +
      `${downloaded.toFixed(0)} ms; ` +
      steps.map((name, i) => `${name} ${marks[i].toFixed(0)}`).join(', ') + ')');
    assert.ok(firstFrame <= budget.firstFrameMs, `first frame after ${firstFrame} ms`);

    // Play: the run to the first stop, and throws there, for at least 150 frames.
    await game.tapControl('play');
    const start = await game.frame();
    for (let i = 0; i < 12; i++) {
      await game.waitGameSeconds(0.6);
      await game.tap([195, 380]);
      if (i >= 5 && (await page.evaluate(() => window.__insect.frameTimes().work.length)) >= 150) break;
    }
    const played = (await game.frame()) - start;
    const times = await page.evaluate(() => window.__insect.frameTimes());
    const backing = await page.evaluate(() => window.__insect.backing());
    t.diagnostic(`frames during play at ${backing.join('x')} (software WebGL): ` +
      `interval median ${median(times.interval).toFixed(1)} ms, p95 ` +
      `${percentile(times.interval, 0.95).toFixed(1)} ms; our work median ` +
      `${median(times.work).toFixed(2)} ms, p95 ${percentile(times.work, 0.95).toFixed(2)} ms ` +
      `(${times.work.length} frames, ${played} game steps)`);
    assert.ok(times.work.length >= 30);
  } finally {
    await browser.close();
  }
});
