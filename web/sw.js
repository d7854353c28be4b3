// sw.js -- the service worker: keeps the game's files, so that a visit with no network plays
'use strict';
// tools/build-web fills in the files and a digest of their contents: any new build, even of the
// same version, names a new cache, and this folder's old one goes when the new worker takes over.
// A cache is named by its folder too, as all the folders of one server share the caches.
const BUILD = '@BUILD_ID@';
const FILES = '@FILES@';
const CACHE = 'kestrow ' + BUILD + ' ' + self.registration.scope;
let opened = null;  // the cache, opened at the first request

self.addEventListener('install', event => {
  // Where the browser can, it answers the kept files from the cache itself, without starting
  // this script at each visit. Browsers whose routes cannot name a cache leave them to the script.
  if (event.addRoutes) {
    const kept = FILES.map(file => ({urlPattern: {pathname: new URL(file, location).pathname}}));
    event.addRoutes({condition: {or: kept}, source: {cacheName: CACHE}}).catch(() => {});
  }
  // From the server itself, not from the browser's HTTP cache, which may hold the last build.
  const requests = FILES.map(file => new Request(file, {cache: 'reload'}));
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(requests))
                    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  const ours = name => name.startsWith('kestrow ') && name.endsWith(' ' + self.registration.scope);
  event.waitUntil(caches.keys()
                    .then(names => Promise.all(names.filter(name => ours(name) && name !== CACHE)
                                                 .map(name => caches.delete(name))))
                    .then(() => self.clients.claim()));
});

// The kept copy of a request, else the network's answer. A visit to the folder itself, or with a
// query, is the page's.
function answer(request) {
  let key = request;
  if (request.mode === 'navigate') {
    key = request.url.split('?')[0];
    if (key === self.registration.scope)
      key += 'index.html';
  }
  opened = opened || caches.open(CACHE);
  return opened.then(cache => cache.match(key)).then(kept => kept || fetch(request));
}

// The kept files first, so that a visit waits for no network. At each visit the browser asks the
// server for sw.js: a new build's worker keeps its files, then takes over, and offline.js starts
// the page again on them.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method === 'GET' && request.url.startsWith(self.registration.scope))
    event.respondWith(answer(request));
});
