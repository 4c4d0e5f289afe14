// Playing with touch: the page reaches the main menu, a touch on PLAY starts a run, and touches
// held on the left and right halves of the screen steer the car inwards and outwards.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Dump, GameUrl, HeadlessArgs, MenuState, SiteAndBrowser, WaitForDump, WaitForGame } from './lib/harness.mjs';

// Where PLAY is on a 1280 x 720 screen (docs/screenshots/menu-1280x720.png).
const Screen = { width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true };
const Play = { x: 640, y: 350 };
const PlayFrame = 120;
// How far a held touch must move the car from the platform's centre, in world units (the
// platform's radius is 1): a quarter of a second's steering moves it about 0.3.
const Moved = 0.03;

const session = SiteAndBrowser();

test('a touch on PLAY starts a run, and touches on either half steer', async () => {
  const page = await session.browser.newPage();
  await page.setViewport(Screen);
  // Every run starts on the same line, whenever PLAY is touched; unsteered, the car first meets a
  // wall about 3.6 s later.
  await page.goto(GameUrl(session.server.url, { args: HeadlessArgs }));
  await WaitForGame(page);
  const menu = await WaitForDump(page, (d) => d.ui.state === MenuState && d.car.aiEnabled && d.frame >= PlayFrame,
                                 'the main menu, the autopilot driving');

  await page.touchscreen.tap(Play.x, Play.y);
  // The steering answers once the run's screen is up: a touch begun before would wait for its
  // release.
  const run = await WaitForDump(page, (d) => (d.ui.state === 'Show Tutorial' || d.ui.state === 'Show Score') &&
                                  !d.car.aiEnabled,
                                'the run\'s screen after the touch on PLAY');
  assert.equal(run.profile.Tries, menu.profile.Tries + 1, 'the run counts a try');
  assert.equal(run.car.crashed, false);

  // A touch on the left half turns the car towards the platform's centre, one on the right half
  // towards the rim. The car keeps some of its turn, so each touch is held until the car moves
  // the touch's way: inwards from the start line, then back out from the innermost point it
  // reached.
  const start = (await Dump(page)).car.radius;
  await page.touchscreen.touchStart(Screen.width * 0.15, Screen.height * 0.6);
  const inwards = await WaitForDump(page, (d) => d.car.crashed || d.car.radius < start - Moved,
                                    'the car to steer inwards under a touch on the left half', 10000);
  await page.touchscreen.touchEnd();
  assert.equal(inwards.car.crashed, false, `the car crashed on frame ${inwards.frame} before it steered inwards`);

  let innermost = inwards.car.radius;
  await page.touchscreen.touchStart(Screen.width * 0.85, Screen.height * 0.6);
  const outwards = await WaitForDump(page, (d) => {
    innermost = Math.min(innermost, d.car.radius);
    return d.car.crashed || d.car.radius > innermost + Moved;
  }, 'the car to steer outwards under a touch on the right half', 10000);
  await page.touchscreen.touchEnd();
  assert.equal(outwards.car.crashed, false, `the car crashed on frame ${outwards.frame} before it steered outwards`);
  await page.close();
});
