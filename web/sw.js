// sw.js -- the service worker: keeps the game's files, so that a visit with no network plays
'use strict';
// tools/build-web fills in the files and a digest of their contents: any new build, even of the
// same version, names a new cache, and this folder's old one goes when the new worker takes over.
// A cache is named by its folder too, as all the folders of one server share the caches.
const BUILD = '@BUILD_ID@';
const FILES = '@FILES@';
const CACHE = 'kestrow ' + BUILD + ' ' + self.registration.scope;
// How long a visit waits to learn whether the server has a newer build before it plays the kept
// one: the network may be there and answer nothing.
const CHECK_MS = 3000;
let newerBuild = false;  // whether the server had another build at the last visit
let opened = null;       // the cache, opened at the first request

self.addEventListener('install', event => {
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

// Whether the server has another build now: its sw.js names another digest. No answer counts
// as no.
function checkBuild() {
  const asked = fetch('sw.js', {cache: 'no-store'})
                  .then(response => response.ok ? response.text() : BUILD)
                  .then(text => !text.includes(BUILD), () => false);
  return Promise.race([asked, new Promise(done => setTimeout(done, CHECK_MS, false))]);
}

// The answer to a request, from the kept files or the network. A visit to the folder itself, or
// with a query, is the page's.
function answer(request) {
  let key = request;
  if (request.mode === 'navigate') {
    key = request.url.split('?')[0];
    if (key === self.registration.scope)
      key += 'index.html';
  }
  opened = opened || caches.open(CACHE);
  const kept = opened.then(cache => cache.match(key));
  if (!newerBuild)
    return kept.then(response => response || fetch(request));
  // Past the browser's HTTP cache too, which may hold the build this worker keeps.
  return fetch(request.url, {cache: 'no-cache'})
    .catch(error => kept.then(response => response || Promise.reject(error)));
}

// The kept files first. While the server has a newer build, a visit takes every file from the
// network, so that its page and its program are of one build, until the newer worker has kept
// that build and takes over.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope))
    return;
  if (request.mode === 'navigate')
    event.respondWith(checkBuild().then(newer => {
      newerBuild = newer;
      return answer(request);
    }));
  else
    event.respondWith(answer(request));
});
