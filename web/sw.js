'use strict';
// The service worker: keeps one build's files, named by their content's hash, so that the next
// visit starts without the network. The page comes from the network while there is one, so a
// new build shows at once; its files have new names, which this build's cache never answers,
// and the new worker that comes with it drops this cache once it holds its own.
const kBuild = /* stamped by web/stamp.py */ { version: '', files: [] };
const kCache = 'lab-' + kBuild.version;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kBuild.files)).then(() => self.skipWaiting()));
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
