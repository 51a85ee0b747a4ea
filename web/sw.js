// The service worker: it keeps every file of one build, so that the game starts and plays with
// no network after the first visit. The build writes its list of files with their SHA-256
// here (web/offline-files.cmake), and the build's version is the hash of that list: a new
// build is a new worker, which fills a cache of its own and is put in place only whole, when
// no page of the old build is open any more; then the old build's cache goes. It only ever
// answers with the files of its list from its own cache; anything else goes to the network
// untouched.
"use strict";

const VERSION = "@CARWASH_OFFLINE_VERSION@";
// [path relative to this file, SHA-256 in hex, content type]
const FILES = @CARWASH_OFFLINE_FILES@;
const CACHE = "carwash-" + VERSION;
const PARALLEL = 8;

const scope = new URL(self.registration.scope);
const kept = new Map(FILES.map(([path, sha256, type]) => [new URL(path, scope).href, { sha256, type }]));

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");
}

// One file of the list, as the list says it is: first from the browser's cache, where the
// page's own fetch left it, else from the network; anything else fails the whole install.
async function keep(cache, url, { sha256, type }) {
  for (const mode of ["force-cache", "reload"]) {
    const response = await fetch(url, { cache: mode, credentials: "same-origin" });
    if (!response.ok) continue;
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest("SHA-256", body)) !== sha256) continue;
    await cache.put(url, new Response(body, { headers: { "Content-Type": type } }));
    return;
  }
  throw new Error(`${url} is not the file of build ${VERSION}`);
}

async function keepAll() {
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
}

self.addEventListener("install", (event) => {
  event.waitUntil(keepAll().catch(async (e) => {
    // Half a build is no build: what was kept goes, and the next visit tries again.
    await caches.delete(CACHE);
    throw e;
  }));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith("carwash-") && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page itself, whatever its query says; every other file of the list as it is.
function keptUrl(request) {
  const url = new URL(request.url);
  if (url.origin !== scope.origin) return null;
  if (request.mode === "navigate" && (url.pathname === scope.pathname || url.pathname === scope.pathname + "index.html"))
    return new URL("index.html", scope).href;
  url.search = "";
  url.hash = "";
  return kept.has(url.href) ? url.href : null;
}

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  const url = keptUrl(event.request);
  if (!url) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const response = await cache.match(url);
    return response || fetch(event.request);
  })());
});
