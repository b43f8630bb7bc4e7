"use strict";
// The page's service worker: after one visit it keeps the game's files, so the game starts and
// plays with no network. The files with content-hashed names never change and come from the kept
// copy; the page itself comes from the network while there is one (a new version shows at once)
// and from the kept copy when there is none. A new build brings a new list, so a new worker, which
// keeps the new files and drops the old ones. The packager (tools/web/package.mjs) writes the list.

const kCache = "redlight-__REDLIGHT_VERSION__";
const kFiles = __REDLIGHT_PRECACHE__;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith("redlight-") && k !== kCache)
                                      .map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  const kept = caches.open(kCache);
  if (request.mode === "navigate") {
    event.respondWith(fetch(request).catch(() =>
        kept.then((cache) => cache.match(new URL("./", self.registration.scope).href))
            .then((page) => page || Response.error())));
    return;
  }
  event.respondWith(kept.then((cache) => cache.match(request)).then((hit) => hit || fetch(request)));
});
