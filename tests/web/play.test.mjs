// Playing with touch: the page reaches the main menu, a touch on PLAY starts a run, and touches
// held on the left and right halves of the screen steer the car inwards and outwards.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Dump, GameUrl, LaunchBrowser, MenuState, StartServer, WaitForDump, WaitForGame } from './lib/harness.mjs';

// Where PLAY is on a 1280 x 720 screen (docs/screenshots/menu-1280x720.png).
const Screen = { width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true };
const Play = { x: 640, y: 350 };
// How far a held touch must move the car from the platform's centre, in world units (the
// platform's radius is 1): a second's steering moves it about 0.3.
const Moved = 0.05;

let server, browser;
before(async () => {
  server = await StartServer();
  browser = await LaunchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test('a touch on PLAY starts a run, and touches on either half steer', async () => {
  const page = await browser.newPage();
  await page.setViewport(Screen);
  await page.goto(GameUrl(server.url));
  await WaitForGame(page);
  const menu = await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
  assert.equal(menu.car.aiEnabled, true, 'the autopilot drives behind the menu');

  await page.touchscreen.tap(Play.x, Play.y);
  const run = await WaitForDump(page, (d) => d.ui.state !== MenuState && !d.car.aiEnabled,
                                'a run after the touch on PLAY');
  assert.equal(run.profile.Tries, menu.profile.Tries + 1, 'the run counts a try');
  assert.equal(run.car.crashed, false);

  // The car is on the start line; a touch on the left half turns it towards the centre, one on
  // the right half towards the rim. Each touch is held until the car has moved, then lifted.
  const start = (await Dump(page)).car.radius;
  await page.touchscreen.touchStart(Screen.width * 0.15, Screen.height * 0.6);
  const inwards = await WaitForDump(page, (d) => d.car.crashed || d.car.radius < start - Moved,
                                    'the car to steer inwards under a touch on the left half', 10000);
  await page.touchscreen.touchEnd();
  assert.equal(inwards.car.crashed, false, 'the car crashed before it steered inwards');

  const inner = (await Dump(page)).car.radius;
  await page.touchscreen.touchStart(Screen.width * 0.85, Screen.height * 0.6);
  const outwards = await WaitForDump(page, (d) => d.car.crashed || d.car.radius > inner + Moved,
                                     'the car to steer outwards under a touch on the right half', 10000);
  await page.touchscreen.touchEnd();
  assert.equal(outwards.car.crashed, false, 'the car crashed before it steered outwards');
  await page.close();
});
