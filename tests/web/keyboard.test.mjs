// The nickname typed on the phone's own keyboard: a real tap (a finger, or the mouse) on the name
// label focuses the page's text field inside that tap, the field holds the text the game's
// keyboard opened with, and what is typed into it (keys, a character no key types, an IME
// composition) becomes the profile's nickname once it is finished: by Enter, by the field
// losing the focus or by a tap elsewhere on the game. Escape cancels and keeps the old name without being the back key. Keys
// typed into the field are typed once, not also by the game. The name survives a reload. A name
// in characters the packed fonts lack (CJK, emoji) has the page fetch its large fonts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { DecodePng } from './lib/png.mjs';
import { Dump, Frame, GameUrl, MenuState, Root, SiteAndBrowser, TapPoint, WaitForDump, WaitForFrame, WaitForGame } from './lib/harness.mjs';

const Phone = { width: 412, height: 892, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const Desktop = { width: 1280, height: 720, deviceScaleFactor: 1 };
const FieldId = 'whirlix-keyboard';

const session = SiteAndBrowser();

async function OpenMenu(context, viewport) {
  const page = await context.newPage();
  await page.setViewport(viewport);
  await page.goto(GameUrl(session.server.url));
  await WaitForGame(page);
  await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
  return page;
}

// The field as the page has it: focused or not, shown or not, its value and attributes.
async function Field(page) {
  return page.evaluate((id) => {
    const field = document.getElementById(id);
    if (!field) return null;
    return {
      focused: document.activeElement === field,
      visible: getComputedStyle(field).visibility === 'visible',
      value: field.value,
      attributes: Object.fromEntries(['autocapitalize', 'autocomplete', 'enterkeyhint', 'maxlength']
        .map((name) => [name, field.getAttribute(name)])),
    };
  }, FieldId);
}

async function WaitForField(page, test, what) {
    const end = Date.now() + 30000;
  for (;;) {
    const field = await Field(page);
    if (test(field)) return field;
    if (Date.now() > end) throw new Error(`waited for ${what}; the field: ${JSON.stringify(field)}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Where the game draws the name label's tap point, in CSS pixels of the page.
async function NamePoint(page) {
  return TapPoint(page, '/Ui/Name');
}

async function Tap(page, device, point) {
  if (device === 'touch') await page.touchscreen.tap(point.x, point.y);
  else await page.mouse.click(point.x, point.y);
}

// Taps the name label where the game draws it, with a finger or the mouse.
async function TapName(page, device) {
  const point = await NamePoint(page);
  assert.ok(point, 'the name label shows on the main menu');
  await Tap(page, device, point);
}

// A phone raises its keyboard only for a field focused inside the tap's own event, before the
// game has even seen the tap: the field must have the focus when the release's event has been
// handled, not from a later frame.
async function OpenField(page, device, text) {
  await page.evaluate((id, release) => {
    window.focusedInTap = undefined;
    window.addEventListener(release, () => {
      window.focusedInTap = document.activeElement?.id === id;
    }, { once: true });
  }, FieldId, device === 'touch' ? 'touchend' : 'mouseup');
  await TapName(page, device);
  assert.equal(await page.evaluate(() => window.focusedInTap), true, 'focused in the tap itself');
  // The field is empty until the game's keyboard has opened (a frame or two later) and filled it.
  return WaitForField(page, (f) => f?.focused && f.visible && f.value === text,
                      `the field focused by the tap, holding "${text}"`);
}

async function WaitForClosedField(page) {
  await WaitForField(page, (f) => !f.focused && !f.visible, 'the field blurred and hidden');
}

const Devices = [
  { device: 'touch', viewport: Phone },
  { device: 'mouse', viewport: Desktop },
];

// The nickname's length in the game (UserData), which the field's maxlength follows.
const NickNameLength = Number(/NickNameLength = (\d+);/.exec(
  readFileSync(path.join(Root, 'game/profile/UserData.h'), 'utf8'))[1]);

for (const { device, viewport } of Devices) {
  test(`by ${device}: typed, finished with Enter, cancelled with Escape, finished by losing the focus or a tap elsewhere`, async () => {
    const context = await session.browser.createBrowserContext();
    const page = await OpenMenu(context, viewport);

    const field = await OpenField(page, device, 'Anonymous');
    assert.deepEqual(field.attributes,
                     { autocapitalize: 'off', autocomplete: 'off', enterkeyhint: 'done', maxlength: String(NickNameLength) },
                     'a name field: no capitals, no suggestions, Done on Enter, as long as a nickname');
    // Backspace and keys go to the field alone: typed twice, "Anonymous" would lose eight
    // characters and each letter would double.
    for (let i = 0; i < 4; i++) await page.keyboard.press('Backspace');
    await page.keyboard.type('Zo');
    // A letter no key types (the phone's keyboard sends text, not keys), then a composition.
    const cdp = await page.createCDPSession();
    await cdp.send('Input.insertText', { text: 'ë' });
    await cdp.send('Input.imeSetComposition', { text: 'k', selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: 'ka', selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.insertText', { text: 'か' });
    assert.equal((await Field(page)).value, 'AnonyZoëか');
    await page.keyboard.press('Enter');
    await WaitForDump(page, (d) => d.profile.NickName === 'AnonyZoëか', 'the typed name as the nickname');
    await WaitForClosedField(page);

    // Escape cancels: the name stays, and Escape was not the back key (which would leave the
    // main menu's page).
    await OpenField(page, device, 'AnonyZoëか');
    await page.keyboard.type('xyz');
    await page.keyboard.press('Escape');
    await WaitForClosedField(page);
    const cancelled = await Dump(page);
    assert.equal(cancelled.profile.NickName, 'AnonyZoëか', 'a cancelled edit stores nothing');
    assert.equal(cancelled.ui.state, MenuState, 'still on the main menu');

    // The field losing the focus (the phone's own Done, a tap elsewhere) finishes.
    await OpenField(page, device, 'AnonyZoëか');
    await page.evaluate(() => document.activeElement.select());
    await page.keyboard.type('Ada');
    await page.evaluate(() => document.activeElement.blur());
    await WaitForDump(page, (d) => d.profile.NickName === 'Ada', 'the name finished by the lost focus');
    await WaitForClosedField(page);

    // So does a tap on the game away from the name (the sky under it on a phone, the title on
    // a wide screen: no control), though the canvas keeps the focus from moving by itself.
    await OpenField(page, device, 'Ada');
    await page.keyboard.type('m');
    const name = await NamePoint(page);
    await Tap(page, device, { x: name.x, y: name.y + viewport.height * 0.15 });
    await WaitForDump(page, (d) => d.profile.NickName === 'Adam', 'the name finished by a tap elsewhere');
    await WaitForClosedField(page);
    assert.equal((await Dump(page)).ui.state, MenuState, 'the tap touched no control');
    await context.close();
  });
}

test('a typed name survives a reload', async () => {
  const context = await session.browser.createBrowserContext();
  const page = await OpenMenu(context, Phone);
  await OpenField(page, 'touch', 'Anonymous');
  await page.evaluate(() => document.activeElement.select());
  await page.keyboard.type('Émile');
  await page.keyboard.press('Enter');
  await WaitForDump(page, (d) => d.profile.NickName === 'Émile', 'the typed name as the nickname');
  // The profile saves when the page is hidden (another tab in front); then it is in IndexedDB.
  const hidden = page.evaluate(() => new Promise((resolve) => {
    document.addEventListener('visibilitychange', resolve, { once: true });
  }));
  const other = await context.newPage();
  await other.bringToFront();
  await hidden;
  await page.evaluate(() => window.whirlix.flushData());
  await other.close();
  await page.bringToFront();
  await page.goto(GameUrl(session.server.url));
  await WaitForGame(page);
  const again = await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu after the reload');
  assert.equal(again.profile.NickName, 'Émile');
  // The label's keyboard opens with the kept name.
  await OpenField(page, 'touch', 'Émile');
  await context.close();
});

// The name label as drawn, for comparing two pictures of it: RGBA pixels of a box around it.
async function NamePixels(page) {
  const name = await NamePoint(page);
  const clip = { x: Math.max(0, name.x - 150), y: Math.max(0, name.y - 30), width: 300, height: 60 };
  return DecodePng(Buffer.from(await page.screenshot({ clip, type: 'png' }))).rgba;
}

test('a name in characters the packed fonts lack fetches the large fonts, and only then', async () => {
  const Name = '漢字😀';
  const shown = [];
  for (const fonts of ['refused', 'served']) {
    const context = await session.browser.createBrowserContext();
    const page = await context.newPage();
    // The page's own requests, not the service worker's, so that this test can see and refuse them.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    const asked = [];
    page.on('request', (request) => {
      if (!request.url().includes('/fonts/')) return request.continue();
      asked.push(path.basename(new URL(request.url()).pathname));
      return fonts === 'served' ? request.continue() : request.abort();
    });
    await page.setViewport(Desktop);
    await page.goto(GameUrl(session.server.url));
    await WaitForGame(page);
    await WaitForDump(page, (d) => d.ui.state === MenuState && d.frame > 120, 'the main menu');
    assert.deepEqual(asked, [], `${fonts}: the menu's own texts need no large font`);

    await OpenField(page, 'mouse', 'Anonymous');
    await page.evaluate(() => document.activeElement.select());
    const cdp = await page.createCDPSession();
    await cdp.send('Input.insertText', { text: Name });
    await page.keyboard.press('Enter');
    await WaitForDump(page, (d) => d.profile.NickName === Name, `${fonts}: the name as the nickname`);
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    const end = Date.now() + 30000;
    const added = async () => (await page.evaluate(() => window.whirlix.FS.readFile('/data/whirlix.log', { encoding: 'utf8' })))
      .split('\n').filter((line) => line.includes('fallback font added')).length;
    while ((asked.length < 2 || (fonts === 'served' && (await added()) < 2)) && Date.now() < end) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.deepEqual(asked.sort(), ['DroidSansFallbackFull.ttf', 'Symbola_hint.ttf'], `${fonts}: both fonts asked for`);
    assert.equal(await added(), fonts === 'served' ? 2 : 0, `${fonts}: the fonts added to the renderer`);
    // A few frames to draw the name with them.
    await WaitForFrame(page, (await Frame(page)) + 10);
    shown.push(await NamePixels(page));
    await context.close();
  }
  // With the fonts the label draws other shapes than the three U+FFFD it shows without them.
  const [without, withFonts] = shown;
  let differing = 0;
  for (let i = 0; i < without.length; i += 4) {
    if (Math.abs(without[i] - withFonts[i]) + Math.abs(without[i + 1] - withFonts[i + 1]) + Math.abs(without[i + 2] - withFonts[i + 2]) > 60) differing++;
  }
  assert.ok(differing > without.length / 4 * 0.03, `the label changed where the fonts drew (${differing} pixels)`);
});
