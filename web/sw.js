/* global Precache */
// sw.js: the page's service worker, so that the page works with the network gone. The build
// (web/tools/precache.mjs) puts before this source `Precache`: every file of the built page (the
// build's list, page-files.json, with "./") and a version hashed from their contents. Installing
// fetches them all, afresh, into the cache named after that version; activating deletes the
// caches of earlier versions and takes over the open pages. Requests go to the network first, so
// a page loaded online is always the server's; only when the network fails does the answer come
// from the cache, which holds one whole version.
const CachePrefix = 'lumora-';
const CacheName = CachePrefix + Precache.version;

self.addEventListener('install', (event) => {
    const requests = Precache.files.map((file) => new Request(file, { cache: 'reload' }));
    event.waitUntil(
        caches
            .open(CacheName)
            .then((cache) => cache.addAll(requests))
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) =>
                Promise.all(
                    names
                        .filter((name) => name.startsWith(CachePrefix) && name !== CacheName)
                        .map((name) => caches.delete(name)),
                ),
            )
            .then(() => self.clients.claim()),
    );
});

self.addEventListener('fetch', (event) => {
    const { request } = event;
    if (request.method === 'GET' && new URL(request.url).origin === location.origin) {
        event.respondWith(fromNetworkOrCache(request));
    }
});

async function fromNetworkOrCache(request) {
    try {
        return await fetch(request);
    } catch (error) {
        const cache = await caches.open(CacheName);
        // A page's address may carry options (?size=...): the cached page serves them all.
        const cached = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
        if (cached) {
            return cached;
        }
        throw error;
    }
}
