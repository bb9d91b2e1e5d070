'use strict';
// The service worker: keeps one build's files, named by their content's hash, so that the next
// visit starts without the network. The page comes from the network while there is one, so a
// new build shows at once; its files have new names, which this build's cache never answers
// (and the server answers a name of another build with 404, never with its own bytes). The
// cache is named after the build; a new worker fills its own, then drops every other.
const kBuild = /* stamped by web/stamp.py */ { version: '', files: [] };
const kCache = 'lab-' + kBuild.version;

// The page kept is this build's page: one fetched after the server moved on to another build
// names other files, and would start a mix offline.
async function keepPage(cache) {
  const response = await fetch('./', { cache: 'no-cache' });
  const text = await response.clone().text();
  if (!response.ok || !text.includes(`window.labBuild = "${kBuild.version}"`))
    throw new Error('the page served is not of build ' + kBuild.version);
  await cache.put('./', response);
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
    .then((cache) => cache.addAll(kBuild.files.filter((f) => f !== './')).then(() => keepPage(cache)))
    .catch((e) => caches.delete(kCache).then(() => Promise.reject(e)))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k.startsWith('lab-') && k !== kCache).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(fetch(request).catch(() =>
      caches.open(kCache).then((cache) => cache.match('./')).then((page) => page || Response.error())));
    return;
  }
  event.respondWith(caches.open(kCache).then((cache) => cache.match(request)).then((hit) => hit || fetch(request)));
});
