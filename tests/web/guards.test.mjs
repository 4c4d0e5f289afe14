// What keeps the player's progress and the page safe: one tab plays at a time; stored data that
// cannot be read is told to the player and never saved over; a full storage is told too; the
// published page takes no options or script from a link; the game opens only http, https and
// mailto addresses; the service worker keeps the site's files under their own names only; the
// page's content security policy lets the game run.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { DevPage, GameQuery, GameUrl, HeadlessArgs, LaunchBrowser, MenuState, PublishedSite, Site,
         SiteAndBrowser, StartServer, WaitForDump, WaitForGame } from './lib/harness.mjs';

// Without steering the first run scores one ticket and crashes about three seconds in; its end
// saves the profile.
const PlayScript = '120 tap /Ui/Menu/Play\n';
const Results = (d) => d.car.crashed && d.ui.tag === 'Results';

// Every entry of the data folder's IndexedDB store, with a digest of each file's bytes; run in a
// page of the site.
async function StoredEntries(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const entries = {};
      const store = db.transaction('FILE_DATA', 'readonly').objectStore('FILE_DATA');
      const cursor = store.openCursor();
      const digests = [];
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          Promise.all(digests).then(() => { db.close(); resolve(entries); }, reject);
          return;
        }
        const value = at.value;
        const entry = { mode: value.mode, time: value.timestamp.getTime() };
        entries[at.primaryKey] = entry;
        if (value.contents) {
          digests.push(crypto.subtle.digest('SHA-256', value.contents).then((d) => {
            entry.sha256 = Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('');
          }));
        }
        at.continue();
      };
    };
  }));
}

// Puts an entry in the store that the game cannot load (a symbolic link: the folder keeps only
// files and folders), as a store written by something else, or damaged, would hold.
async function AddUnreadableEntry(page) {
  await page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const transaction = db.transaction('FILE_DATA', 'readwrite');
      transaction.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o120777 }, '/data/zz-link');
      transaction.oncomplete = () => { db.close(); resolve(); };
      transaction.onerror = () => reject(transaction.error);
    };
  }));
}

// A page of the site that is not the game (the icon), to reach its storage with no game running.
const Beside = (url) => `${url}icons/whirlix-192.png`;

async function OpenMenu(page, url) {
  await page.goto(url);
  await WaitForGame(page);
  return WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
}

describe('one tab at a time', () => {
  const session = SiteAndBrowser();

  test('a second tab says the game runs in another, plays nothing, and starts once that one closes', async () => {
    const context = await session.browser.createBrowserContext();
    const first = await context.newPage();
    await OpenMenu(first, GameUrl(session.server.url));
    const second = await context.newPage();
    const fetched = [];
    second.on('request', (request) => fetched.push(request.url()));
    await second.goto(GameUrl(session.server.url));
    await second.waitForFunction(() => document.body.dataset.state === 'blocked', { timeout: 30000 });
    const shown = await second.evaluate(() => ({
      text: document.getElementById('problem').innerText,
      game: typeof window.whirlix,
    }));
    assert.match(shown.text, /already running/);
    assert.match(shown.text, /another tab/);
    assert.equal(shown.game, 'undefined', 'the second tab has not started the game');
    assert.ok(!fetched.some((url) => url.endsWith('.wasm')), 'nor downloaded it');
    await first.close();
    await WaitForGame(second);
    await WaitForDump(second, (d) => d.ui.state === MenuState, 'the main menu in the tab left');
    await context.close();
  });
});

describe('the stored progress', () => {
  const session = SiteAndBrowser();

  test('stored data that cannot be read is told to the player and not saved over', async () => {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    // A first visit plays a run and stores the profile; then the store gets an entry the game
    // cannot load.
    await page.goto(GameUrl(session.server.url, { script: PlayScript }));
    await WaitForGame(page);
    await WaitForDump(page, Results, 'the first visit\'s results');
    assert.equal(await page.evaluate(() => window.whirlix.flushData()), true);
    await page.goto(Beside(session.server.url));
    await AddUnreadableEntry(page);
    const before = await StoredEntries(page);
    assert.ok(Object.keys(before).length > 2, 'the first visit stored files');
    // The next visit plays a run, whose end saves.
    await page.goto(GameUrl(session.server.url, { script: PlayScript }));
    await WaitForGame(page);
    await WaitForDump(page, Results, 'the results');
    await page.waitForFunction(() => document.body.dataset.storage === 'unreadable', { timeout: 30000 });
    const notice = await page.evaluate(() => ({
      shown: !document.getElementById('notice').hidden,
      text: document.getElementById('notice-text').innerText,
      state: document.body.dataset.state,
    }));
    assert.ok(notice.shown, 'the notice is shown');
    assert.match(notice.text, /could not be read/);
    assert.equal(notice.state, 'running', 'the game plays on');
    await page.click('#notice-close');
    assert.equal(await page.evaluate(() => document.getElementById('notice').hidden), true, 'OK puts the notice away');
    assert.equal(await page.evaluate(() => window.whirlix.flushData()), false, 'a write-back is refused');
    // Hidden and left, as a player closing the tab: still nothing written.
    await page.goto(Beside(session.server.url));
    assert.deepEqual(await StoredEntries(page), before, 'the store is as it was');
    await context.close();
  });

  // Chromium's quota override (CDP Storage.overrideQuotaForOrigin) did not make these small
  // writes fail, so the store's put is made to fail as a full storage's does, or its transaction
  // is aborted, once the game is running.
  test('a write-back that keeps failing is told to the player', async () => {
    const cases = [
      { failure: 'full', notice: /storage for the site is full/ },    // the put throws QuotaExceededError
      { failure: 'unwritable', notice: /could not be saved/ },         // the put's transaction aborts
    ];
    for (const { failure, notice } of cases) {
      const context = await session.browser.createBrowserContext();
      const page = await context.newPage();
      await OpenMenu(page, GameUrl(session.server.url));
      await page.evaluate((how) => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
          if (how === 'full') throw new DOMException('the origin is out of quota', 'QuotaExceededError');
          // Aborted once every put of it is under way, as a commit that fails aborts it (IDBFS
          // itself never answered that).
          const transaction = this.transaction;
          if (!transaction.whirlixAborting) {
            transaction.whirlixAborting = true;
            queueMicrotask(() => transaction.abort());
          }
          return put.apply(this, args);
        };
      }, failure);
      await page.evaluate(() => window.whirlix.FS.writeFile('/data/more.bin', new Uint8Array(1024)));
      assert.equal(await page.evaluate(() => window.whirlix.flushData()), false, `${failure}: the write-back failed`);
      const shown = await page.evaluate(() => ({
        kind: document.body.dataset.storage,
        shown: !document.getElementById('notice').hidden,
        text: document.getElementById('notice-text').innerText,
      }));
      assert.equal(shown.kind, failure);
      assert.ok(shown.shown, `${failure}: the notice is shown`);
      assert.match(shown.text, notice);
      await context.close();
    }
  });
});

describe('links', () => {
  const session = SiteAndBrowser();

  test('the published page takes no options and no script from its address', async () => {
    // The published site has no development page, and its page is the one tested here.
    if (existsSync(PublishedSite)) {
      assert.ok(!existsSync(path.join(PublishedSite, DevPage)), `${DevPage} is not published`);
      assert.deepEqual(readFileSync(path.join(PublishedSite, 'index.html')), readFileSync(path.join(Site, 'index.html')));
    }
    const page = await session.browser.newPage();
    const asked = [];
    page.on('request', (request) => asked.push(request.url()));
    const query = GameQuery({
      args: [...HeadlessArgs, '--set', 'ads.enabled=true', '--set', 'social.delay_ms=0',
        '--set', 'popUpRate.StoreURL=javascript:alert(1)'],
      script: '5 dump /data/prefs.json\n',
    });
    const menu = await OpenMenu(page, `${session.server.url}?${query}`);
    assert.equal(menu.ads.enabled, false, '--set ads.enabled=true was not taken: players see no stand-in advert');
    assert.notEqual(menu.gamesService.delayMs, 0, '--set social.delay_ms=0 was not taken');
    assert.ok(!asked.some((url) => url.startsWith('data:')), 'the script was not fetched');
    assert.equal(await page.evaluate(() => window.whirlix.FS.analyzePath('/tmp/script.txt').exists), false);
    await page.close();
  });

  test('the game opens only http, https and mailto addresses', async () => {
    const page = await session.browser.newPage();
    await page.goto(GameUrl(session.server.url));
    await WaitForGame(page);
    const cases = [
      ['https://whirlix.example.org/games', true],
      ['http://whirlix.example.org/', true],
      ['mailto:someone@whirlix.example.org', true],
      ['javascript:alert(1)', false],
      ['JavaScript:alert(1)', false],
      ['  javascript:alert(1)', false],
      ['data:text/html,<p>hi</p>', false],
      ['blob:https://whirlix.example.org/0', false],
      ['file:///etc/passwd', false],
      ['games', false],
      ['//whirlix.example.org/games', false],
      ['', false],
    ];
    for (const [address, allowed] of cases) {
      assert.equal(await page.evaluate((a) => window.whirlix.whirlixMayOpen(a), address), allowed, address);
    }
    await page.close();
  });
});

describe('the service worker', () => {
  test('keeps the site\'s own files under their names, and drops an older scheme\'s caches', async () => {
    const server = await StartServer();
    const browser = await LaunchBrowser();
    try {
      const page = await browser.newPage();
      // A cache left by the worker's first scheme, which kept every address asked.
      await page.goto(Beside(server.url));
      await page.evaluate(async (url) => {
        const old = await caches.open('whirlix-v1-shell');
        await old.put(`${url}?arg=--headless`, new Response('old'));
      }, server.url);
      await OpenMenu(page, server.url);
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
        }
      });
      // Controlled now: addresses with queries, the development page and a font go through it.
      for (const address of ['?a=1', '?b=2', 'index.html?c=3', `${DevPage}?${GameQuery()}`]) {
        await OpenMenu(page, server.url + address);
      }
      await page.evaluate(() => fetch('fonts/Symbola_hint.ttf').then((r) => r.arrayBuffer()));
      const kept = await page.evaluate(async () => {
        const all = {};
        for (const name of await caches.keys()) {
          all[name] = (await (await caches.open(name)).keys()).map((request) => request.url);
        }
        return all;
      });
      const names = Object.keys(kept);
      assert.ok(!names.includes('whirlix-v1-shell'), `the old cache is gone (${names})`);
      const site = ['', 'index.html', 'style.css', 'main.js', 'manifest.webmanifest', 'icons/whirlix-192.png',
                    'icons/whirlix-512.png', 'icons/whirlix-maskable-192.png', 'icons/whirlix-maskable-512.png',
                    'whirlix.js', 'whirlix.wasm', 'whirlix.data', 'music/Music.opus', 'release.json']
        .map((file) => server.url + file);
      for (const [name, urls] of Object.entries(kept)) {
        for (const url of urls) assert.ok(site.includes(url), `${name} keeps only the site's files, not ${url}`);
      }
      const all = Object.values(kept).flat();
      for (const file of ['', 'index.html', 'whirlix.wasm']) assert.ok(all.includes(server.url + file), `${file || './'} is kept`);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe('the page', () => {
  const session = SiteAndBrowser();

  test('its content security policy lets the game start and reach its menu', async () => {
    const page = await session.browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.whirlixViolations = [];
      document.addEventListener('securitypolicyviolation', (event) => {
        window.whirlixViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
      });
    });
    await OpenMenu(page, `${session.server.url}`);
    const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content);
    assert.match(policy ?? '', /default-src 'self'/);
    assert.doesNotMatch(policy, /'unsafe-inline'|'unsafe-eval'|\*/);
    assert.deepEqual(await page.evaluate(() => window.whirlixViolations), []);
    await page.close();
  });
});
