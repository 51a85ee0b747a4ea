// The service worker: it keeps every file of one build, so that the game starts and plays with
// no network after the first visit. The build writes its list of files with their SHA-256
// here (web/offline-files.cmake), and the build's version is the hash of that list: a new
// build is a new worker, which fills a cache of its own and is put in place only whole, when
// no page of the old build is open any more, or at once when a page of the old build could not
// start; then the old build's cache goes. It only ever answers with the files of its list,
// from its own cache or checked against the list; anything else goes to the network untouched.
'use strict';

const VERSION = '@CARWASH_OFFLINE_VERSION@';
// [path relative to this file, SHA-256 in hex, content type]
const FILES = @CARWASH_OFFLINE_FILES@;
const CACHE = 'carwash-' + VERSION;
const PARALLEL = 8;

const scope = new URL(self.registration.scope);
const kept = new Map(FILES.map(([path, sha256, type]) => [new URL(path, scope).href, { sha256, type }]));

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

// One file of the list, as the list says it is, kept in `cache` (if any) and answered: first
// from the browser's cache, where the page's own fetch left it, else from the network;
// anything else fails.
const keep = async (cache, url, { sha256, type }) => {
  for (const mode of ['force-cache', 'reload']) {
    const response = await fetch(url, { cache: mode, credentials: 'same-origin' });
    if (!response.ok) continue;
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) !== sha256) continue;
    const file = new Response(body, { headers: { 'Content-Type': type } });
    if (cache) await cache.put(url, file.clone());
    return file;
  }
  throw new Error(`${url} is not the file of build ${VERSION}`);
};

const keepAll = async () => {
  const cache = await caches.open(CACHE);
  const urls = Array.from(kept.keys());
  let next = 0;
  const worker = async () => {
    while (next < urls.length) {
      const url = urls[next++];
      if (!(await cache.match(url))) await keep(cache, url, kept.get(url));
    }
  };
  await Promise.all(Array.from({ length: PARALLEL }, worker));
};

self.addEventListener('install', (event) => {
  event.waitUntil(keepAll().catch(async (e) => {
    // Half a build is no build: what was kept goes, and the next visit tries again.
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('carwash-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page itself, whatever its query says; every other file of the list as it is.
const keptUrl = (request) => {
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return null;
  if (request.mode === 'navigate' && (url.pathname === scope.pathname || url.pathname === scope.pathname + 'index.html'))
    return new URL('index.html', scope).href;
  url.search = '';
  url.hash = '';
  return kept.has(url.href) ? url.href : null;
};

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = keptUrl(event.request);
  if (!url) return;
  event.respondWith((async () => {
    const response = await caches.match(url, { cacheName: CACHE });
    if (response) return response;
    // Gone from the cache: only this build's own file will do, for the server may hold
    // another build's by now, and a page made of two builds breaks in ways no one can tell.
    // With the whole cache gone a newer build has taken over: this one keeps nothing more.
    try {
      const cache = (await caches.has(CACHE)) ? await caches.open(CACHE) : null;
      return await keep(cache, url, kept.get(url));
    } catch (e) {
      return Response.error();
    }
  })());
});

// A page of this build that could not start asks the build waiting beside it to take over at
// once: no window of a build that cannot start is worth waiting for.
self.addEventListener('message', (event) => {
  if (event.data === 'carwash-take-over') self.skipWaiting();
});
