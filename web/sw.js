// The service worker: keeps this build of the site in the browser's cache so that, after one
// visit, the game starts and plays with no network. The page itself is asked of the network
// first (so a new build is taken on the next visit, the old one kept only for when the network
// is off); the content-hashed files never change, so they come from the cache when they are there.
// Nothing here may stop the game: a cache that fails (storage full, a private mode) only means
// the network serves everything, as without a worker.
"use strict";

// Filled in by web/assemble_site.py: the build's version and the files offline play needs.
const BUILD = { version: "unbuilt", files: [] };
const CACHE = "insect-runner-" + BUILD.version;
const PREFIX = "insect-runner-";

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    try {
      const cache = await caches.open(CACHE);
      await cache.addAll(BUILD.files);
    } catch (error) {
      // No offline play this time; the next visit tries again.
      console.info("insect-runner: offline copy not kept: " + error);
      try { await caches.delete(CACHE); } catch { /* nothing kept to remove */ }
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    try {
      for (const key of await caches.keys()) {
        if (key.startsWith(PREFIX) && key !== CACHE) await caches.delete(key);
      }
    } catch { /* an old copy stays; it is never served */ }
    await self.clients.claim();
  })());
});

async function fromCache(request) {
  try {
    const cache = await caches.open(CACHE);
    return await cache.match(request, { ignoreSearch: request.mode === "navigate" });
  } catch {
    return undefined;
  }
}

// How long the page waits on a network that answers nothing (a train's Wi-Fi) before the kept
// copy is shown; with no kept copy it waits on.
const PAGE_TIMEOUT_MS = 4000;

async function page(request) {
  const network = fetch(request);
  network.catch(() => {});  // a failure is handled below, or is the answer
  const late = new Promise((resolve) => setTimeout(resolve, PAGE_TIMEOUT_MS, "late"));
  try {
    const answer = await Promise.race([network, late]);
    if (answer !== "late") return answer;
  } catch {
    // Offline: the kept copy, below.
  }
  // The page at any address in scope (?test, #...) is the one page of the site.
  const kept = (await fromCache(request)) ?? (await fromCache(new Request(self.registration.scope)));
  return kept ?? network;
}

async function file(request) {
  return (await fromCache(request)) ?? fetch(request);
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(request.mode === "navigate" ? page(request) : file(request));
});
