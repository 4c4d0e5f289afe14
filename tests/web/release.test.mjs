// The game as a release reaches the player: compressed, with a progress bar that tells the truth;
// a download cut part way named on the card, and fetched again by TRY AGAIN; an update that
// changes anything (not only the wasm) reaching an installed page; an update cut part way leaving
// the kept release whole and working offline.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { appendFileSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { MakeRelease } from '../../tools/web/release.mjs';
import { LaunchBrowser, MenuState, PublishedSite, WaitForDump, WaitForGame } from './lib/harness.mjs';
import { CuttingSite } from './lib/cutting.mjs';

const Large = ['whirlix.wasm', 'whirlix.data', 'whirlix.js'];

// The service worker's kept release and why its last update failed, after any update under way.
async function ReleaseState(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    if (!navigator.serviceWorker.controller) {
      await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
    }
    const channel = new MessageChannel();
    const answer = new Promise((resolve) => { channel.port1.onmessage = (event) => resolve(event.data); });
    navigator.serviceWorker.controller.postMessage({ type: 'whirlix-release' }, [channel.port2]);
    return answer;
  });
}

async function Caches(page) {
  return page.evaluate(async () => {
    const all = {};
    for (const name of await caches.keys()) {
      all[name] = (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname);
    }
    return all;
  });
}

// A new release of the copy: whirlix.js marks itself, the wasm stays byte for byte the same.
async function NewRelease(site, mark) {
  const wasm = readFileSync(path.join(site.folder, 'whirlix.wasm'));
  appendFileSync(path.join(site.folder, 'whirlix.js'), `\n;self.whirlixRelease = ${JSON.stringify(mark)};\n`);
  const release = await MakeRelease(site.folder);
  assert.ok(readFileSync(path.join(site.folder, 'whirlix.wasm')).equals(wasm), 'the wasm is unchanged');
  return release;
}

async function OpenMenu(page) {
  await WaitForGame(page);
  await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
}

// Runs `body(site, page)` on a fresh copy of the published site that can cut files, in a browser
// of its own; both are closed and the copy removed whatever happens.
async function OnCuttingSite(body) {
  const site = await CuttingSite(PublishedSite);
  const browser = await LaunchBrowser();
  try {
    await body(site, await browser.newPage());
  } finally {
    await browser.close();
    await site.close();
    site.remove();
  }
}

describe('the release', () => {
  test('comes compressed, with a progress bar true to the bytes, and one loading screen', () => OnCuttingSite(async (site, page) => {
    const release = JSON.parse(readFileSync(path.join(site.folder, 'release.json'), 'utf8'));
    const encodings = {};
    page.on('response', (response) => {
      const name = new URL(response.url()).pathname.slice(1);
      if (Large.includes(name)) encodings[name] = [response.headers()['content-encoding'], response.headers().vary];
    });
    await page.evaluateOnNewDocument(() => {
      window.whirlixReadings = [];
      window.addEventListener('DOMContentLoaded', () => {
        const status = document.getElementById('status');
        new MutationObserver(() => window.whirlixReadings.push(status.textContent))
          .observe(status, { childList: true, characterData: true, subtree: true });
      });
    });
    await page.goto(site.url);
    // (The body has no state until the page's script runs: wait for one that is past loading.)
    await page.waitForFunction(() => ![undefined, 'loading'].includes(document.body.dataset.state),
                               { polling: 'raf', timeout: 120000 });
    // On the frame the game shows its splash, the page's card is already gone.
    assert.equal(await page.evaluate(() => document.getElementById('loading').hidden), true,
                 'the loading card is hidden on the game\'s first frame, not fading over the splash');
    await OpenMenu(page);
    for (const name of Large) {
      assert.deepEqual(encodings[name], ['br', 'Accept-Encoding'], `${name} is sent as Brotli`);
      assert.ok(release.files[name].br < release.files[name].size, `${name} is smaller sent`);
    }
    const megabytes = (n) => Number((n / 1048576).toFixed(1));
    const total = megabytes(release.files['whirlix.wasm'].size + release.files['whirlix.data'].size);
    const readings = (await page.evaluate(() => window.whirlixReadings))
      .map((text) => /Downloading… ([\d.]+) of ([\d.]+) MB/.exec(text)).filter(Boolean)
      .map((parts) => [Number(parts[1]), Number(parts[2])]);
    assert.ok(readings.length > 0, 'the bar counted the download');
    for (const [loaded, of] of readings) assert.ok(loaded <= of, `${loaded} of ${of} MB`);
    assert.deepEqual(readings[readings.length - 1], [total, total], 'the count ends at the files\' sizes');
  }));

  test('a download cut part way is named on the card, and TRY AGAIN fetches only it again', () => OnCuttingSite(async (site, page) => {
    // The page's own requests (the service worker, registered once the game runs, makes its own).
    const asked = new Map();
    page.on('request', (request) => {
      const where = new URL(request.url()).pathname;
      asked.set(where, (asked.get(where) ?? 0) + 1);
    });
    site.cut.add('/whirlix.data');
    await page.goto(site.url);
    await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 60000 });
    const shown = await page.evaluate(() => ({
      text: document.getElementById('problem').innerText,
      retry: !document.getElementById('retry').hidden,
    }));
    assert.match(shown.text, /could not be loaded/);
    assert.match(shown.text, /whirlix\.data was cut off after [\d.]+ of [\d.]+ MB/, 'the card names the file');
    assert.match(shown.text, /Check the connection/, 'the card says what to do');
    assert.ok(shown.retry, 'TRY AGAIN shows');
    const before = new Map(asked);
    site.cut.clear();
    await page.click('#retry');
    await OpenMenu(page);
    assert.equal(asked.get('/whirlix.data'), before.get('/whirlix.data') + 1, 'the cut file is fetched again');
    assert.equal(asked.get('/whirlix.wasm'), before.get('/whirlix.wasm'), 'what came is not fetched again');
    assert.equal(asked.get('/'), before.get('/'), 'the page is not reloaded');
  }));

  test('an update with the same wasm reaches an installed page, and plays offline', () => OnCuttingSite(async (site, page) => {
    await page.goto(site.url);
    await OpenMenu(page);
    const first = await ReleaseState(page);
    assert.ok(first.current, `a release is kept (${JSON.stringify(first)})`);
    const second = await NewRelease(site, 'second');
    // Opening the page finds the new release and downloads it; the next start plays it.
    await page.reload();
    await OpenMenu(page);
    const updated = await ReleaseState(page);
    assert.equal(updated.error, null);
    assert.ok(updated.current.endsWith(second.release), `the new release is kept (${updated.current})`);
    await page.reload();
    await OpenMenu(page);
    assert.equal(await page.evaluate(() => self.whirlixRelease), 'second', 'the page runs the new whirlix.js');
    const kept = await Caches(page);
    const releases = Object.keys(kept).filter((name) => /-release-/.test(name));
    assert.deepEqual(releases, [updated.current], 'the old release is dropped once the new one is whole');
    await site.close();
    await page.reload();
    await OpenMenu(page);
    assert.equal(await page.evaluate(() => self.whirlixRelease), 'second', 'offline, the new release plays');
  }));

  test('an update cut part way leaves the kept release whole, offline too', () => OnCuttingSite(async (site, page) => {
    await page.goto(site.url);
    await OpenMenu(page);
    const first = await ReleaseState(page);
    assert.ok(first.current);
    const keptBefore = (await Caches(page))[first.current].sort();
    await NewRelease(site, 'second');
    site.cut.add('/whirlix.data');
    await page.reload();
    await OpenMenu(page);
    const after = await ReleaseState(page);
    assert.equal(after.current, first.current, 'the old release is still the one kept');
    assert.match(after.error ?? '', /whirlix\.data|network|fetch/i, `the update failed (${after.error})`);
    const kept = await Caches(page);
    assert.deepEqual(Object.keys(kept).filter((name) => /-release-/.test(name)), [first.current],
                     'no half-filled release is kept');
    assert.deepEqual(kept[first.current].sort(), keptBefore, 'the kept release has all its files');
    await site.close();
    await page.reload();
    await OpenMenu(page);
    assert.equal(await page.evaluate(() => self.whirlixRelease), undefined, 'offline, the old whirlix.js plays');
  }));
});
