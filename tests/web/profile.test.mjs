// The profile in the browser's storage: a finished run's tries, best score and coins are there
// after the page is loaded again, and a page the player switches away from has saved what the
// run so far counted, even if the browser then kills it without warning; so has a page left for
// another address during a run, and one where a switch was changed and a coin taken behind the
// menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Dump, GameUrl, MenuState, SiteAndBrowser, WaitForDump, WaitForGame } from './lib/harness.mjs';

// Without steering the first run scores one ticket and crashes about three seconds in.
const PlayScript = '120 tap /Ui/Menu/Play\n';
const Kept = (d) => ({ Tries: d.profile.Tries, BestScore: d.profile.BestScore, Coins: d.profile.Coins });

const session = SiteAndBrowser();

async function OpenMenu(context) {
  const page = await context.newPage();
  await page.goto(GameUrl(session.server.url));
  await WaitForGame(page);
  return { page, menu: await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu') };
}

// Kills the tab's renderer at once, with no unload or pagehide (the command itself is never
// answered), and opens the game again in the same context.
async function KillAndReopen(page, context) {
  const devtools = await page.createCDPSession();
  devtools.send('Page.crash').catch(() => {});
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return OpenMenu(context);
}

test('every finished run is kept across a reload of the page, not only the first', async () => {
  // The second run's save replaces a file the first wrote, which the first save did not have
  // to; each reload must find the runs so far.
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  for (const tries of [1, 2]) {
    await page.goto(GameUrl(session.server.url, { script: PlayScript }));
    await WaitForGame(page);
    const over = await WaitForDump(page, (d) => d.car.crashed && d.ui.tag === 'Results', `the results of run ${tries}`);
    assert.equal(over.profile.Tries, tries);
    assert.ok(over.profile.BestScore >= 1, 'the run scored');
    // The store reaches the browser's database a moment after the save; a reload must find it.
    await page.goto(GameUrl(session.server.url));
    await WaitForGame(page);
    const again = await WaitForDump(page, (d) => d.ui.state === MenuState, `the main menu after run ${tries}'s reload`);
    assert.deepEqual(Kept(again), Kept(over));
    const log = await page.evaluate(() => window.whirlix.FS.readFile('/data/whirlix.log', { encoding: 'utf8' }));
    assert.doesNotMatch(log, /cannot save/, 'every save succeeded');
  }
  await context.close();
});

test('switching to another tab saves the run so far; it survives the tab being killed', async () => {
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(GameUrl(session.server.url, { script: PlayScript }));
  await WaitForGame(page);
  const running = await WaitForDump(page, (d) => d.profile.Tries === 1 && !d.car.crashed && d.ui.state !== MenuState,
                                    'a run under way');
  // A second tab in front hides the game's tab, which fires visibilitychange for real.
  const fired = page.evaluate(() => new Promise((resolve) => {
    document.addEventListener('visibilitychange', () => resolve(document.visibilityState), { once: true });
  }));
  const other = await context.newPage();
  await other.bringToFront();
  assert.equal(await fired, 'hidden');
  // Paused: no game time passes while hidden, so the car cannot crash (and save) meanwhile.
  const frame = (await Dump(page)).time;
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const paused = await Dump(page);
  assert.equal(paused.time, frame, 'game time stood still while the tab was hidden');
  assert.equal(paused.car.crashed, false);
  // Killed without unload or pagehide: only what was saved on hiding is left.
  const { page: next, menu } = await KillAndReopen(page, context);
  assert.equal(menu.profile.Tries, running.profile.Tries, 'the try counted before hiding was saved');
  await next.close();
  await context.close();
});

test('leaving the page saves what changed since the last save', async () => {
  // A run under way has counted its try, which the game saves only at the run's end, on a pause
  // or on leaving. The page's pagehide (as on going to another address) must save it and start
  // the write. Whether a write started while a page unloads ends is the browser's affair (a real
  // navigation away kept the try in some runs and not in others), so the event is sent here, the
  // write waited for, and the tab then killed without any other chance to save.
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(GameUrl(session.server.url, { script: PlayScript }));
  await WaitForGame(page);
  const running = await WaitForDump(page, (d) => d.profile.Tries === 1 && !d.car.crashed && d.ui.state !== MenuState,
                                    'a run under way');
  assert.equal(await page.evaluate(() => {
    window.dispatchEvent(new PageTransitionEvent('pagehide', { persisted: false }));
    return window.whirlix.flushData();
  }), true);
  const { page: next, menu } = await KillAndReopen(page, context);
  assert.equal(menu.profile.Tries, running.profile.Tries, 'the try counted before leaving was saved');
  await next.close();
  await context.close();
});

test('a switch and a coin the autopilot takes behind the menu are kept when the tab is killed', async () => {
  // Nothing hides the page and no run ends: the switch and the coin must be saved as they
  // change. Music off on the settings page, back to the menu; the autopilot's first coin comes
  // about seven seconds in.
  const context = await session.browser.createBrowserContext();
  const page = await context.newPage();
  const script = '80 tap /Ui/Menu/SettingsOpen\n120 tap /Ui/Settings/Page1/Music\n160 tap /Ui/Settings/Back\n';
  await page.goto(GameUrl(session.server.url, { script }));
  await WaitForGame(page);
  const changed = await WaitForDump(page, (d) => d.profile.Music === false && d.profile.Coins >= 1,
                                    'the music off and a coin taken');
  // What was saved so far reaches the browser's database; then the renderer dies at once,
  // without pagehide or unload.
  assert.equal(await page.evaluate(() => window.whirlix.flushData()), true);
  const { page: next, menu } = await KillAndReopen(page, context);
  assert.equal(menu.profile.Music, false, 'the music came back on');
  assert.ok(menu.profile.Coins >= changed.profile.Coins, `coins ${changed.profile.Coins} -> ${menu.profile.Coins}`);
  await next.close();
  await context.close();
});
