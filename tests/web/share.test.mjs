// What the game hands to the browser: the radar's photo from the results screen, and the
// credits' link, each clicked with the mouse where the game draws it, as a player would.
// This browser has no Web Share API on Linux, so a stand-in for navigator.share and canShare is
// put in before the page's own scripts, told per tap whether the browser can share files and how
// the share sheet ends. Where it cannot, or the sheet fails, the photo is downloaded as
// Whirlix.png and the store address goes on the clipboard; a sheet the player closes is no
// failure and downloads nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { DecodePng } from './lib/png.mjs';
import { Frame, GameUrl, HeadlessArgs, RemoveFolder, SiteAndBrowser, TapPoint, WaitForDump, WaitForGame } from './lib/harness.mjs';

const Screen = { width: 1280, height: 720, deviceScaleFactor: 1 };
// PLAY, two checkpoints, then hard right over the rim: the results of a run with two tickets.
const ToResults = '80 tap /Ui/Menu/Play\n120 keydown Right\n133 keyup Right\n230 keydown Right\n';

const session = SiteAndBrowser();

// The stand-in: window.whirlixShareSheet says what the next share does ('unable': the browser
// cannot share files; 'shared', 'closed' or 'refused': how the sheet ends), and every call of
// navigator.share is kept in window.whirlixShares with its file's bytes.
function InstallShareStandIn() {
  window.whirlixShareSheet = 'unable';
  window.whirlixShares = [];
  navigator.canShare = (data) => window.whirlixShareSheet !== 'unable' && Boolean(data && data.files);
  navigator.share = async (data) => {
    const file = data.files[0];
    const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
    window.whirlixShares.push({ title: data.title, text: data.text, name: file.name, type: file.type, bytes });
    if (window.whirlixShareSheet === 'closed') throw new DOMException('the sheet was closed', 'AbortError');
    if (window.whirlixShareSheet === 'refused') throw new DOMException('not allowed', 'NotAllowedError');
  };
}

// The radar's photo: 512 x 512, opaque, with the red ticket badge on it.
function AssertIsTheRadarPhoto(bytes, what) {
  const image = DecodePng(Buffer.from(bytes));
  assert.equal(image.width, 512, what);
  assert.equal(image.height, 512, what);
  let opaque = 0, red = 0;
  for (let i = 0; i < image.width * image.height; i++) {
    const [r, g, b, a] = image.rgba.subarray(i * 4, i * 4 + 4);
    if (a === 255) opaque++;
    if (r > 180 && g < 90 && b < 90) red++;
  }
  assert.equal(opaque, image.width * image.height, `${what}: every pixel opaque`);
  assert.ok(red > 1000, `${what}: the ticket's red shows (${red} pixels)`);
}

test('the share button shares the photo, or downloads it and copies the store address', async () => {
  const downloads = mkdtempSync(path.join(tmpdir(), 'whirlix-downloads-'));
  const cdp = await session.browser.target().createCDPSession();
  const finished = [];
  cdp.on('Browser.downloadWillBegin', (event) => finished.push({ guid: event.guid, name: event.suggestedFilename, done: false }));
  cdp.on('Browser.downloadProgress', (event) => {
    const download = finished.find((d) => d.guid === event.guid);
    if (download && event.state === 'completed') download.done = true;
  });
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
  await session.browser.defaultBrowserContext().overridePermissions(session.server.url,
    ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  try {
    const page = await session.browser.newPage();
    await page.setViewport(Screen);
    await page.evaluateOnNewDocument(InstallShareStandIn);
    await page.goto(GameUrl(session.server.url, { args: HeadlessArgs, script: ToResults }));
    await WaitForGame(page);
    // The wreck holds the screen for a moment before the results card comes in.
    await WaitForDump(page, (d) => d.ui.tag === 'Results' && d.objects['/Ui/Results']?.active,
                      'the results card', 120000);

    const cases = [
      { sheet: 'unable', shared: false, downloaded: true },
      { sheet: 'shared', shared: true, downloaded: false },
      { sheet: 'closed', shared: true, downloaded: false },
      { sheet: 'refused', shared: true, downloaded: true },
    ];
    let shares = 0;
    for (const { sheet, shared, downloaded } of cases) {
      const before = finished.length;
      await page.evaluate((s) => {
        window.whirlixShareSheet = s;
        return navigator.clipboard.writeText('');
      }, sheet);
      // The results slide in: the button is tapped where it is now.
      const share = await TapPoint(page, '/Ui/Results/Share');
      assert.ok(share, 'the share button is on the results screen');
      await page.mouse.click(share.x, share.y);
      if (shared) {
        await page.waitForFunction((n) => window.whirlixShares.length > n, { timeout: 30000 }, shares);
        const call = await page.evaluate((n) => window.whirlixShares[n], shares);
        shares++;
        assert.equal(call.name, 'Whirlix.png', sheet);
        assert.equal(call.type, 'image/png', sheet);
        assert.equal(call.title, 'Whirlix', sheet);
        assert.match(call.text, /^https?:\/\//, `${sheet}: the store address goes with the photo`);
        AssertIsTheRadarPhoto(call.bytes, `${sheet}: the shared file`);
      }
      if (downloaded) {
        const end = Date.now() + 30000;
        while (!(finished.length > before && finished[finished.length - 1].done) && Date.now() < end) {
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
        const download = finished[finished.length - 1];
        assert.ok(finished.length > before && download.done, `${sheet}: the photo is downloaded`);
        assert.equal(download.name, 'Whirlix.png', sheet);
        AssertIsTheRadarPhoto(readFileSync(path.join(downloads, download.guid)), `${sheet}: the download`);
        const copied = await page.evaluate(() => navigator.clipboard.readText());
        assert.match(copied, /^https?:\/\//, `${sheet}: the store address is on the clipboard`);
      } else {
        // Whatever would have been downloaded has had the time to begin.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        assert.equal(finished.length, before, `${sheet}: nothing is downloaded`);
      }
      assert.equal(await page.evaluate(() => window.whirlix.lastShare), downloaded ? 'download' : 'share', sheet);
    }
    await page.close();
  } finally {
    await cdp.detach();
    RemoveFolder(downloads);
  }
});

test('the credits link opens its page in a new tab that cannot reach the game', async () => {
  const page = await session.browser.newPage();
  await page.setViewport(Screen);
  const warnings = [];
  page.on('console', (message) => { if (message.type() === 'warn') warnings.push(message.text()); });
  await page.evaluateOnNewDocument(() => {
    window.whirlixOpened = [];
    const open = window.open;
    window.open = function (address, ...rest) {
      window.whirlixOpened.push(address);
      return open.call(window, address, ...rest);
    };
  });
  await page.goto(GameUrl(session.server.url, {
    args: HeadlessArgs, script: '100 tap /Ui/Menu/SettingsOpen\n190 tap /Ui/Settings/Page1/Credits\n',
  }));
  await WaitForGame(page);
  await WaitForDump(page, (d) => d.ui.state === 'Show Credits' && d.frame > 300, 'the credits');
  const link = await TapPoint(page, '/Ui/Settings/Credits/Link');
  assert.ok(link, 'the link is on the credits page');
  const opened = new Promise((resolve) => session.browser.once('targetcreated', resolve));
  await page.mouse.click(link.x, link.y);
  const tab = await (await opened).page();
  // The address has no server here, so the tab ends on the browser's error page: what it was
  // asked to open is read from the page that opened it.
  const asked = await page.evaluate(() => window.whirlixOpened);
  assert.equal(asked.length, 1);
  assert.match(asked[0], /^https:\/\//);
  assert.equal(await tab.evaluate(() => window.opener), null, 'the new tab has no way back to the game');
  assert.deepEqual(warnings.filter((w) => /refused to open/.test(w)), []);
  // Back from the link's tab, the game goes on.
  await tab.close();
  await page.bringToFront();
  const back = await Frame(page);
  await page.waitForFunction((f) => window.whirlix.ccall('whirlix_frame', 'number') > f + 30, { timeout: 30000 }, back);
  await page.close();
});
