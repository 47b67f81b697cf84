// How the site is served and installed: precompressed responses with Content-Encoding, a year's
// cache for the content-hashed files and none for the page and the service worker, a manifest a
// phone can install the game from, with icons that are the PNGs it names, a favicon, an
// apple-touch-icon and a meta description.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import zlib from 'node:zlib';

import { launch, siteUrl } from './lib/browser.mjs';
import { decodePng } from './lib/png.mjs';

// One plain GET, with the headers given and nothing decoded (fetch would undo the encoding).
function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(new URL(url, siteUrl), { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
        body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
}

const decoders = { gzip: zlib.gunzipSync, br: zlib.brotliDecompressSync };
const yearSeconds = 365 * 24 * 3600;

async function siteFiles() {
  const page = (await get('index.html')).body.toString('utf8');
  const listed = page.match(/<script id="site-files" type="application\/json">(.*?)<\/script>/);
  assert.ok(listed, 'index.html lists the site\'s files');
  return { page, files: JSON.parse(listed[1]) };
}

test('big files have content-hashed names and are cached for a year; the page never', async () => {
  const { page, files } = await siteFiles();
  for (const name of ['page.js', 'backing_scale.js', 'insect-web.js', 'insect-web.wasm', 'insect-web.data']) {
    const { url, bytes } = files[name];
    const [stem, ext] = [name.slice(0, name.lastIndexOf('.')), name.slice(name.lastIndexOf('.'))];
    assert.match(url, new RegExp(`^${stem}\\.[0-9a-f]{12}\\${ext}$`), name);
    const response = await get(url);
    assert.equal(response.status, 200, url);
    assert.equal(response.body.length, bytes, `${url}: the size index.html gives`);
    const cache = response.headers['cache-control'] ?? '';
    assert.match(cache, /immutable/, `${url}: ${cache}`);
    assert.ok(Number(cache.match(/max-age=(\d+)/)?.[1]) >= yearSeconds, `${url}: ${cache}`);
  }
  for (const name of ['page.js', 'backing_scale.js']) assert.ok(page.includes(`src="${files[name].url}"`));
  for (const url of ['', 'index.html', 'sw.js', 'manifest.webmanifest']) {
    const response = await get(url);
    assert.equal(response.status, 200, url);
    assert.equal(response.headers['cache-control'], 'no-cache', `/${url}`);
  }
});

test('responses are precompressed, say so, and decode to the file itself', async () => {
  const { files } = await siteFiles();
  const urls = ['', 'sw.js', 'manifest.webmanifest', ...Object.values(files).map((f) => f.url)];
  for (const url of urls) {
    const plain = await get(url);
    assert.equal(plain.headers['content-encoding'], undefined, `/${url} unasked`);
    for (const encoding of ['gzip', 'br']) {
      const packed = await get(url, { 'Accept-Encoding': encoding });
      assert.equal(packed.headers['content-encoding'], encoding, `/${url} as ${encoding}`);
      assert.match(packed.headers.vary ?? '', /Accept-Encoding/i, `/${url}`);
      assert.ok(packed.body.length < plain.body.length, `/${url}: ${packed.body.length} bytes ${encoding}`);
      assert.ok(decoders[encoding](packed.body).equals(plain.body), `/${url}: ${encoding} decodes to the file`);
    }
  }
  const wasm = await get(files['insect-web.wasm'].url);
  assert.equal(wasm.headers['content-type'], 'application/wasm');
});

test('the browser gets every file of the page compressed', { timeout: 60000 }, async () => {
  const browser = await launch();
  try {
    const { page } = browser;
    const responses = [];
    page.on('response', (response) => responses.push(response));
    await page.goto(siteUrl);
    await page.waitForFunction(() => document.body.classList.contains('running'), null, { timeout: 15000 });
    const big = [];
    for (const response of responses) {
      const path = new URL(response.url()).pathname;
      if (!/\.(js|wasm|data)$|\/$/.test(path)) continue;
      big.push(path);
      const headers = await response.allHeaders();
      assert.ok(['gzip', 'br'].includes(headers['content-encoding']), `${path}: ${headers['content-encoding']}`);
    }
    assert.ok(big.some((p) => p.endsWith('.wasm')) && big.some((p) => p.endsWith('.data')), big.join(' '));
  } finally {
    await browser.close();
  }
});

test('the manifest installs the game: its fields and icons', async () => {
  const response = await get('manifest.webmanifest');
  assert.match(response.headers['content-type'], /^application\/manifest\+json/);
  const manifest = JSON.parse(response.body.toString('utf8'));
  assert.equal(manifest.name, 'Insect Runner');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12, manifest.short_name);
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  for (const key of ['theme_color', 'background_color']) assert.match(manifest[key], /^#[0-9a-f]{6}$/, key);
  assert.equal(new URL(manifest.start_url, siteUrl + 'manifest.webmanifest').href, siteUrl);
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}` && i.purpose.includes('any'));
    assert.ok(icon, `an icon of ${size} px`);
    assert.equal(icon.type, 'image/png');
    const file = await get(icon.src);
    assert.equal(file.status, 200, icon.src);
    const picture = decodePng(file.body);
    assert.deepEqual([picture.width, picture.height], [size, size], icon.src);
  }
});

test('the page has a description, a favicon and an apple-touch-icon', async () => {
  const { page } = await siteFiles();
  const description = page.match(/<meta name="description" content="([^"]+)">/);
  assert.ok(description && description[1].length >= 50, 'a meta description');
  assert.match(page, /<link rel="manifest" href="manifest\.webmanifest">/);
  const apple = page.match(/<link rel="apple-touch-icon" href="([^"]+)">/);
  assert.ok(apple, 'an apple-touch-icon');
  const appleIcon = decodePng((await get(apple[1])).body);
  assert.deepEqual([appleIcon.width, appleIcon.height], [180, 180]);
  assert.ok(appleIcon.rgba.every((value, i) => i % 4 !== 3 || value === 255), 'opaque, as iPhones want it');
  // favicon.ico: an ICO directory of one image, a 32 px PNG.
  const ico = (await get('favicon.ico')).body;
  assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2), ico.readUInt16LE(4)], [0, 1, 1]);
  const favicon = decodePng(ico.subarray(ico.readUInt32LE(18), ico.readUInt32LE(18) + ico.readUInt32LE(14)));
  assert.deepEqual([favicon.width, favicon.height], [32, 32]);
});
