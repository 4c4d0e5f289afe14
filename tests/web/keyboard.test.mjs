// The nickname typed on the phone's own keyboard: a real tap (a finger, or the mouse) on the name
// label focuses the page's text field inside that tap, the field holds the text the game's
// keyboard opened with, and what is typed into it (keys, a character no key types, an IME
// composition) becomes the profile's nickname once it is finished: by Enter, by the field
// losing the focus or by a tap elsewhere on the game. Escape cancels and keeps the old name without being the back key. Keys
// typed into the field are typed once, not also by the game. The name survives a reload.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Dump, GameUrl, MenuState, SiteAndBrowser, TapPoint, WaitForDump, WaitForGame } from './lib/harness.mjs';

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

for (const { device, viewport } of Devices) {
  test(`by ${device}: typed, finished with Enter, cancelled with Escape, finished by losing the focus or a tap elsewhere`, async () => {
    const context = await session.browser.createBrowserContext();
    const page = await OpenMenu(context, viewport);

    const field = await OpenField(page, device, 'Anonymous');
    assert.deepEqual(field.attributes,
                     { autocapitalize: 'off', autocomplete: 'off', enterkeyhint: 'done', maxlength: null },
                     'a name field: no capitals, no suggestions, Done on Enter, no limit');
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
