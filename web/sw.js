// sw.js -- the service worker: keeps the game's files, so that a visit with no network plays
'use strict';
// tools/build-web fills in each kept file's digest, and the build's digest of them all: any new
// build, even of the same version, names a new cache, and this folder's old one goes when the new
// worker takes over. A cache is named by its folder too, as all the folders of one server share
// them.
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
  // Each file as the server has it now: the browser's own copy where the server says it is still
  // current, so that a first visit does not fetch everything twice. Only this build's file is
  // kept; another (an old one called current, an upload cut short) is fetched afresh, and one
  // still wrong keeps this worker from taking over: the page plays from the network.
  const keep = async (cache, file) => {
    for (const mode of ['no-cache', 'reload']) {
      const response = await fetch(file, {cache: mode});
      if (response.ok && await sum(response.clone()) === FILES[file])
        return cache.put(file, response);
    }
    throw new Error(file + ' on the server is not the one of build ' + BUILD);
  };
  // A visit may name the folder alone: its copy is the page's.
  event.waitUntil(caches.open(CACHE).then(async cache => {
    await Promise.all(Object.keys(FILES).map(file => keep(cache, file)));
    await cache.put('./', await cache.match('index.html'));
  }).then(() => self.skipWaiting()));
});

// The start of a file's SHA-256 in hex, as tools/build-web writes it.
async function sum(response) {
  const bytes = await crypto.subtle.digest('SHA-256', await response.arrayBuffer());
  return Array.from(new Uint8Array(bytes, 0, 8), b => b.toString(16).padStart(2, '0')).join('');
}

// A page that could not start asks whether the kept files are still this build's. Where one is
// not (a disk's fault, an older worker's unchecked copy), the cache and this worker go, and the
// page, told the file, loads from the network, which installs a worker afresh.
self.addEventListener('message', event => {
  event.waitUntil(caches.open(CACHE).then(async cache => {
    for (const file of Object.keys(FILES)) {
      const kept = await cache.match(file);
      if (!kept || await sum(kept) !== FILES[file]) {
        await caches.delete(CACHE);
        await self.registration.unregister();
        return file;
      }
    }
    return '';
  }).then(broken => event.source.postMessage(broken)));
});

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
