// The service worker: keeps a copy of the game's release so that, after the first visit, the
// game starts from the home screen with no connection, and updates as an installed app does.
//
// - A release is the site's files as one build made them: release.json (written by the build,
//   tools/web/release.mjs) names it and gives each file's SHA-256. The worker keeps one release
//   whole, in a cache named after it: the page and its small files (index.html, style.css,
//   main.js, the manifest, the icons), the program (whirlix.js, whirlix.wasm, whirlix.data),
//   the music's Opus and release.json itself. Each is served from that cache first, so a page
//   never gets one release's page with another's program or data.
// - Each time the page is opened with a connection the worker fetches release.json. When it
//   names another release, every file is downloaded into that release's own cache and checked
//   against its hash; only when all are there and right does it become the kept release, and
//   only then is the old one dropped. A download that fails or is cut part way leaves the old
//   release kept and working (offline too); the half-filled cache is removed at the next try.
//   The game that is open plays on; the next start has the new release.
// - Only these files are kept, each under its own name: an address with a query (`./?x=1`) gets
//   the kept file of its name and is never stored. Everything else of the site (the fonts, the
//   WAV, a development page) goes to the network as if there were no worker.
'use strict';

// Bump when this file's way of caching changes; the releases name themselves. An update drops
// every cache of another scheme (v1 kept every address with a query it was asked, v2 knew a
// build only by whirlix.wasm's validators).
const Scheme = 'whirlix-v3';
const ReleasePrefix = `${Scheme}-release-`;
// Which release is kept: an empty cache named after it (kept apart from the files' caches, so
// those hold the site's files only). The newest such name counts.
const KeptPrefix = `${Scheme}-kept-`;
const ReleaseFile = 'release.json';

// The files kept, by their names in release.json; './' is index.html under the folder's address.
const Kept = ['index.html', 'style.css', 'main.js', 'manifest.webmanifest',
              'icons/whirlix-192.png', 'icons/whirlix-512.png',
              'icons/whirlix-maskable-192.png', 'icons/whirlix-maskable-512.png',
              'whirlix.js', 'whirlix.wasm', 'whirlix.data', 'music/Music.opus'];
const FolderPage = './';

function Url(path) {
  return new URL(path, self.registration.scope).href;
}

// The address without its query or fragment.
function Bare(url) {
  const parsed = new URL(url);
  return parsed.origin + parsed.pathname;
}

// The kept file an address names ('./', a name of Kept, release.json), or null.
function KeptName(url) {
  const bare = Bare(url);
  if (bare === Url(FolderPage)) return FolderPage;
  return [...Kept, ReleaseFile].find((name) => bare === Url(name)) ?? null;
}

// The kept release's cache name, or null before the first release is complete.
async function CurrentRelease() {
  const marks = (await caches.keys()).filter((n) => n.startsWith(KeptPrefix));
  return marks.length ? ReleasePrefix + marks[marks.length - 1].slice(KeptPrefix.length) : null;
}

async function Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of the release, downloaded whole and checked against its hash. The HTTP cache may
// answer (a conditional request: the page has just downloaded the same bytes), never unchecked.
async function FetchChecked(name, entry) {
  const response = await fetch(Url(name === FolderPage ? '' : name), { cache: 'no-cache' });
  if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
  const bytes = await response.arrayBuffer();  // a cut download fails here
  if (bytes.byteLength !== entry.size || (await Hex(bytes)) !== entry.sha256) {
    throw new Error(`${name} is not the file of the release (another release came meanwhile?)`);
  }
  const type = response.headers.get('Content-Type');
  return new Response(bytes, {
    headers: { ...(type ? { 'Content-Type': type } : {}), 'Content-Length': String(bytes.byteLength) },
  });
}

// Downloads the server's release into a cache of its own when it is not the kept one, checks
// every file, then makes it the kept release and drops the others. One at a time.
let updating = null;
let lastError = null;  // why the last update failed, or null
function Update() {
  if (!updating) {
    updating = UpdateOnce().then((name) => {
      lastError = null;
      return name;
    }, (error) => {
      lastError = String(error && error.message ? error.message : error);
      throw error;
    }).finally(() => { updating = null; });
  }
  return updating;
}

async function UpdateOnce() {
  const answer = await fetch(Url(ReleaseFile), { cache: 'no-cache' });
  if (!answer.ok) throw new Error(`${ReleaseFile}: the server answered ${answer.status}`);
  const text = await answer.text();
  const release = JSON.parse(text);
  if (!release.release || !release.files) throw new Error(`${ReleaseFile} names no release`);
  const name = ReleasePrefix + String(release.release).replace(/[^A-Za-z0-9]/g, '');
  const current = await CurrentRelease();
  if (name === current) return current;
  // What an earlier try left half-filled goes first; the kept release stays.
  for (const old of await caches.keys()) {
    if (old.startsWith(ReleasePrefix) && old !== current) await caches.delete(old);
  }
  const wanted = Kept.filter((file) => release.files[file]);
  const responses = await Promise.all(wanted.map((file) => FetchChecked(file, release.files[file])));
  const cache = await caches.open(name);
  await Promise.all(wanted.map((file, i) => cache.put(Url(file), responses[i])));
  if (release.files['index.html']) {
    await cache.put(Url(FolderPage), (await cache.match(Url('index.html'))).clone());
  }
  await cache.put(Url(ReleaseFile), new Response(text, { headers: { 'Content-Type': 'application/json' } }));
  // Complete and checked: from now on this is the release the worker serves.
  const mark = KeptPrefix + name.slice(ReleasePrefix.length);
  await caches.open(mark);
  for (const old of await caches.keys()) {
    if ((old.startsWith(KeptPrefix) && old !== mark) || (old.startsWith(ReleasePrefix) && old !== name)) {
      await caches.delete(old);
    }
  }
  return name;
}

self.addEventListener('install', (event) => {
  event.waitUntil(Update().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (!name.startsWith(`${Scheme}-`)) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

// For tests and for debugging: `{ type: 'whirlix-release' }` answers on the message's port, once
// any update under way has ended, { current: the kept release's cache, error: why the last
// update failed or null }.
self.addEventListener('message', (event) => {
  if (!event.data || event.data.type !== 'whirlix-release' || !event.ports[0]) return;
  const port = event.ports[0];
  event.waitUntil((async () => {
    if (updating) await updating.catch(() => {});
    port.postMessage({ current: await CurrentRelease(), error: lastError });
  })());
});

// A kept file from the kept release; before there is one (or for a file the release lacks),
// the network.
async function FromRelease(request, name) {
  const current = await CurrentRelease();
  if (current) {
    const kept = await (await caches.open(current)).match(Url(name));
    if (kept) return kept;
  }
  return fetch(request);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  const name = KeptName(request.url);
  const page = request.mode === 'navigate';
  if (page && (name === FolderPage || name === 'index.html')) {
    // Checked in the background: the game starts from the kept release at once.
    event.waitUntil(Update().catch(() => {}));
  }
  // A page's address with a query names the page; any other address with a query is left alone.
  if (name && (page || Bare(request.url) === request.url)) {
    event.respondWith(FromRelease(request, name));
  }
});
