// A phone's notch and home bar in the browser: the page's safe-area insets (as a phone's
// browser gives them to a page with viewport-fit=cover) reach the game in the screen's pixels,
// upright and after a turn to the side, and the HUD then keeps inside them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { GameUrl, HeadlessArgs, MenuState, SiteAndBrowser, WaitForDump, WaitForGame } from './lib/harness.mjs';

// A 390 x 844 phone at three pixels a point, and its insets in CSS pixels each way up.
const Upright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const OnItsSide = { ...Upright, width: 844, height: 390, isLandscape: true };
const UprightInsets = { top: 47, right: 0, bottom: 34, left: 0 };
const SideInsets = { top: 0, right: 47, bottom: 21, left: 47 };

// Gives the page those insets: through DevTools' own override where this Chromium has it, else
// through the custom properties the game's probe reads before env(). Answers which was used.
async function SetInsets(page, client, insets) {
  try {
    await client.send('Emulation.setSafeAreaInsetsOverride', { insets });
    return 'devtools';
  } catch {
    await page.evaluate((i) => {
      for (const side of ['top', 'right', 'bottom', 'left'])
        document.documentElement.style.setProperty(`--whirlix-safe-${side}`, `${i[side]}px`);
      window.dispatchEvent(new Event('resize'));
    }, insets);
    return 'css';
  }
}

// Every HUD part of the dump that reaches outside its safe area.
function OutsideSafeArea(screen) {
  const [x, y, width, height] = screen.safeArea;
  return Object.entries(screen.hud)
    .filter(([, r]) => r[0] < x - 0.1 || r[1] < y - 0.1 || r[2] > x + width + 0.1 || r[3] > y + height + 0.1)
    .map(([path, r]) => `${path} ${JSON.stringify(r)}`);
}

describe('safe-area insets', () => {
  const session = SiteAndBrowser();

  test('reach the game in pixels, upright and on its side, and the HUD keeps inside them', async () => {
    const page = await session.browser.newPage();
    const client = await page.createCDPSession();
    await page.setViewport(Upright);
    await SetInsets(page, client, UprightInsets);
    await page.goto(GameUrl(session.server.url, { args: HeadlessArgs }), { waitUntil: 'load' });
    await WaitForGame(page);
    // The override may only apply to a loaded document: set it again, as a turn would.
    const way = await SetInsets(page, client, UprightInsets);
    const expected = [141, 0, 102, 0];
    const upright = await WaitForDump(
      page, (d) => d.ui?.state === MenuState && JSON.stringify(d.screen?.insets) === JSON.stringify(expected),
      `the menu with insets ${expected} (through ${way})`);
    assert.deepEqual([upright.screen.width, upright.screen.height], [1170, 2532]);
    assert.deepEqual(upright.screen.safeArea, [0, 102, 1170, 2532 - 141 - 102]);
    assert.ok(Object.keys(upright.screen.hud).length > 10, 'the menu shows its controls');
    assert.deepEqual(OutsideSafeArea(upright.screen), []);

    // Turned to its side: new size, new insets (the notch now on the left, the home bar below).
    await page.setViewport(OnItsSide);
    await SetInsets(page, client, SideInsets);
    const sideways = [0, 141, 63, 141];
    const turned = await WaitForDump(
      page, (d) => d.screen?.width === 2532 && JSON.stringify(d.screen?.insets) === JSON.stringify(sideways),
      `the screen on its side with insets ${sideways}`);
    assert.deepEqual(turned.screen.safeArea, [141, 63, 2532 - 282, 1170 - 63]);
    assert.deepEqual(OutsideSafeArea(turned.screen), []);
    await page.close();
  });
});
