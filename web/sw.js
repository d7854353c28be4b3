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
  // Where the browser can, it answers the folder's requests from the cache itself, and from the
  // network what the cache lacks, without this script. One route for the whole folder: the
  // browser matches every request of a visit against each route. Browsers whose routes cannot
  // name a cache leave the requests to the script.
  if (event.addRoutes) {
    const folder = {urlPattern: {pathname: new URL('./', location).pathname + '*'}};
    event.addRoutes({condition: folder, source: {cacheName: CACHE}}).catch(() => {});
  }
  // The files as the server has them now: the browser's own copy where the server says it is
  // still current, so that a first visit does not fetch everything twice. A server that wrongly
  // says so of the last build's files is caught by the digest, and every file fetched afresh.
  // A visit may name the folder alone: its copy is the page's.
  const keep = (cache, mode) => cache.addAll(FILES.map(file => new Request(file, {cache: mode})));
  event.waitUntil(caches.open(CACHE).then(async cache => {
    await keep(cache, 'no-cache');
    if (await digest(cache) !== BUILD)
      await keep(cache, 'reload');
    await cache.put('./', await cache.match('index.html'));
  }).then(() => self.skipWaiting()));
});

// The kept files' digest, made as tools/build-web makes BUILD: sha256sum's lines, then theirs.
async function digest(cache) {
  const hex = bytes => Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, '0'))
                         .join('');
  let lines = '';
  for (const file of FILES) {
    const body = await (await cache.match(file)).arrayBuffer();
    lines += hex(await crypto.subtle.digest('SHA-256', body)) + '  ' + file + '\n';
  }
  return hex(await crypto.subtle.digest('SHA-256', new TextEncoder().encode(lines)))
    .slice(0, BUILD.length);
}

self.addEventListener('activate', event => {
  const ours = name => name.startsWith('kestrow ') && name.endsWith(' ' + self.registration.scope);
  event.waitUntil(caches.keys()
                    .then(names => Promise.all(names.filter(name => ours(name) && name !== CACHE)
                                                 .map(name => caches.delete(name))))
                    .then(() => self.clients.claim()));
});

// The kept copy of a request, else the network's answer. A visit with a query is the page's.
function answer(request) {
  const key = request.mode === 'navigate' ? request.url.split('?')[0] : request;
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
