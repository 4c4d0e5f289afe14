// The service worker: keeps a copy of the site so that, after the first visit, the game starts
// from the home screen with no connection.
//
// - The page and its small files (index.html, style.css, main.js, the manifest, the icons) are
//   network first: a new page shows as soon as there is a connection; the copy serves offline.
//   Only these files are kept, each under its own name: an address with a query (`./?x=1`) is
//   fetched, never stored, and offline gets the kept file of its name. Everything else of the
//   site (the fonts, the WAV, a development page) goes to the network as if there were no worker.
// - The build's large files (whirlix.js, whirlix.wasm, whirlix.data, the music's Opus) are cache
//   first. They belong together, so they are kept as one set, in a cache named after the build:
//   when the page is opened with a connection, the worker asks the server for whirlix.wasm's
//   validators (ETag, Last-Modified, length) and, if they changed, downloads the whole new set
//   into a new cache and drops the old one. The game that is open plays on; the next start has
//   the new build.
'use strict';

// Bump when this file's way of caching changes; the build's own files version themselves. An
// update drops every cache of another scheme (v1 kept every address with a query it was asked).
const Scheme = 'whirlix-v2';
const ShellCache = `${Scheme}-shell`;
const BuildPrefix = `${Scheme}-build-`;

const Shell = ['./', 'index.html', 'style.css', 'main.js', 'manifest.webmanifest',
               'icons/whirlix-192.png', 'icons/whirlix-512.png'];
const Build = ['whirlix.js', 'whirlix.wasm', 'whirlix.data', 'music/Music.opus'];
const Stamp = 'whirlix.wasm';

function Url(path) {
  return new URL(path, self.registration.scope).href;
}

function IsBuildFile(url) {
  return Build.some((name) => url === Url(name));
}

function IsShellFile(url) {
  return Shell.some((name) => url === Url(name));
}

// The address without its query or fragment.
function Bare(url) {
  const parsed = new URL(url);
  return parsed.origin + parsed.pathname;
}

// What tells one build's whirlix.wasm from another's, from the response's headers.
function StampOf(response) {
  const h = response.headers;
  const id = h.get('ETag') || h.get('Last-Modified') || '';
  return `${id}|${h.get('Content-Length') || ''}`.replace(/[^A-Za-z0-9._|-]/g, '');
}

// The name of the cache that holds the kept build, or null before the first download.
async function CurrentBuildName() {
  const names = (await caches.keys()).filter((n) => n.startsWith(BuildPrefix));
  return names.length ? names[names.length - 1] : null;
}

// Downloads the build's set into a cache of its own, then removes every other build's cache.
// The set is kept only whole: a failed download leaves the old set in place.
async function FetchBuild() {
  const responses = await Promise.all(Build.map(async (name) => {
    const response = await fetch(Url(name), { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    return response;
  }));
  const name = BuildPrefix + StampOf(responses[Build.indexOf(Stamp)]);
  const cache = await caches.open(name);
  await Promise.all(Build.map((file, i) => cache.put(Url(file), responses[i])));
  for (const old of await caches.keys()) {
    if (old.startsWith(BuildPrefix) && old !== name) await caches.delete(old);
  }
}

// With a connection, checks whether the server has another build than the one kept.
async function RefreshBuild() {
  const kept = await CurrentBuildName();
  if (kept) {
    const head = await fetch(Url(Stamp), { method: 'HEAD', cache: 'no-cache' });
    if (!head.ok || BuildPrefix + StampOf(head) === kept) return;
  }
  await FetchBuild();
}

async function CacheShell() {
  const cache = await caches.open(ShellCache);
  // One missing icon must not stop the game from installing: each file on its own.
  await Promise.all(Shell.map((path) => cache.add(Url(path)).catch(() => {})));
}

self.addEventListener('install', (event) => {
  event.waitUntil(Promise.all([CacheShell(), FetchBuild()]).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (!name.startsWith(`${Scheme}-`)) await caches.delete(name);
    }
    // Whatever else the shell's cache came to hold goes too.
    const shell = await caches.open(ShellCache);
    for (const request of await shell.keys()) {
      if (!IsShellFile(request.url)) await shell.delete(request);
    }
    await self.clients.claim();
  })());
});

// A shell file, or a page's address naming one with a query: from the network, kept only under
// the shell file's own name; offline, the kept file of that name.
async function NetworkFirst(request) {
  try {
    const response = await fetch(request);
    if (response.ok && IsShellFile(request.url)) {
      const copy = response.clone();
      caches.open(ShellCache).then((cache) => cache.put(request.url, copy));
    }
    return response;
  } catch (error) {
    const cache = await caches.open(ShellCache);
    const kept = await cache.match(Bare(request.url));
    if (kept) return kept;
    throw error;
  }
}

async function CacheFirst(request) {
  const name = await CurrentBuildName();
  const kept = name && (await (await caches.open(name)).match(request.url));
  return kept || fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  if (IsBuildFile(request.url)) {
    event.respondWith(CacheFirst(request));
    return;
  }
  const page = request.mode === 'navigate';
  if (page) {
    // Checked in the background: the game starts from the kept build at once.
    event.waitUntil(RefreshBuild().catch(() => {}));
  }
  if (IsShellFile(Bare(request.url)) && (page || IsShellFile(request.url))) {
    event.respondWith(NetworkFirst(request));
  }
});
