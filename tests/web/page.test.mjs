// The page around the game: it fills a phone's screen without scrolling or zooming, the
// development page passes the URL's options and script to the game, says plainly when WebGL 2 is missing or a download
// fails, describes an installable app, and starts again with no connection after one visit.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { DecodePng } from './lib/png.mjs';
import { Dump, GameUrl, HeadlessArgs, LaunchBrowser, MenuState, ReadGameFile, SiteAndBrowser, StartServer, WaitForDump, WaitForGame } from './lib/harness.mjs';

const Phone = { width: 412, height: 892, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true };

describe('the page', () => {
  const session = SiteAndBrowser();

  test('on a phone the canvas fills the screen, which neither scrolls nor zooms', async () => {
    const page = await session.browser.newPage();
    await page.setViewport(Phone);
    await page.goto(GameUrl(session.server.url), { waitUntil: 'load' });
    await WaitForGame(page);
    const layout = await page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      const style = getComputedStyle(document.body);
      return {
        box: [box.left, box.top, box.width, box.height],
        window: [innerWidth, innerHeight],
        scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
        viewport: document.querySelector('meta[name=viewport]').content,
        touchAction: getComputedStyle(canvas).touchAction,
        userSelect: style.userSelect || style.webkitUserSelect,
        overscroll: style.overscrollBehaviorY,
        // The drawing buffer is the screen's pixels, not CSS pixels.
        buffer: [canvas.width, canvas.height],
        ratio: devicePixelRatio,
      };
    });
    assert.deepEqual(layout.box, [0, 0, layout.window[0], layout.window[1]]);
    assert.deepEqual(layout.scroll, layout.window, 'the page must not scroll');
    assert.match(layout.viewport, /user-scalable=no/);
    assert.equal(layout.touchAction, 'none');
    assert.equal(layout.userSelect, 'none');
    assert.equal(layout.overscroll, 'none');
    assert.deepEqual(layout.buffer, layout.window.map((n) => Math.round(n * layout.ratio)));
    // A long press opens no menu over the game.
    const opened = await page.evaluate(() => {
      const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      return document.getElementById('canvas').dispatchEvent(event);
    });
    assert.equal(opened, false, 'the context menu must be cancelled');
    await page.close();
  });

  test("the URL's options and script reach the game", async () => {
    const page = await session.browser.newPage();
    const script = '5 dump /tmp/early.json\n';
    // The stand-in adverts, off by default, turned on from the address.
    const args = [...HeadlessArgs, '--set', 'ads.enabled=true', '--set', 'social.delay_ms=0'];
    await page.goto(GameUrl(session.server.url, { args, script }));
    await WaitForGame(page);
    const menu = await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
    assert.equal(menu.ads.enabled, true, '--set ads.enabled=true');
    assert.equal(menu.gamesService.delayMs, 0, '--set social.delay_ms=0');
    const early = JSON.parse(await ReadGameFile(page, '/tmp/early.json'));
    assert.equal(early.frame, 6, 'the script dumped after frame 5');
    await page.close();
  });

  test('a failed download says so and offers to try again', async () => {
    const cases = [
      { file: 'whirlix.wasm', fail: (request) => request.abort('connectionfailed') },
      { file: 'whirlix.data', fail: (request) => request.respond({ status: 404, body: 'gone' }) },
      { file: 'whirlix.js', fail: (request) => request.respond({ status: 500, body: 'broken' }) },
    ];
    for (const { file, fail } of cases) {
      const context = await session.browser.createBrowserContext();
      const page = await context.newPage();
      await page.setRequestInterception(true);
      page.on('request', (request) => (request.url().endsWith(`/${file}`) ? fail(request) : request.continue()));
      await page.goto(GameUrl(session.server.url));
      await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 30000 });
      const shown = await page.evaluate(() => ({
        text: document.getElementById('problem').innerText,
        retry: !document.getElementById('retry').hidden,
        loading: !document.getElementById('loading').hidden,
      }));
      assert.match(shown.text, /could not be loaded/, file);
      assert.match(shown.text, new RegExp(file.replace('.', '\\.')), `the message names ${file}`);
      assert.ok(shown.retry, `${file}: the retry button shows`);
      assert.ok(!shown.loading, `${file}: the loading card is gone`);
      await context.close();
    }
  });

  test('the manifest makes an installable full-screen app with its icons', async () => {
    const page = await session.browser.newPage();
    await page.goto(session.server.url + 'manifest.webmanifest');
    const manifest = JSON.parse(await page.evaluate(() => document.body.innerText));
    assert.equal(manifest.name, 'Whirlix');
    assert.equal(manifest.display, 'fullscreen');
    assert.ok(manifest.start_url && manifest.theme_color && manifest.background_color);
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
      assert.ok(icon, `an icon of ${size} pixels`);
      const header = await page.evaluate(async (src) => {
        const bytes = new Uint8Array(await (await fetch(src)).arrayBuffer());
        const view = new DataView(bytes.buffer);
        return [view.getUint32(16), view.getUint32(20)];
      }, new URL(icon.src, session.server.url).href);
      assert.deepEqual(header, [size, size], `${icon.src} is ${size} x ${size}`);
    }
    // A home screen cuts a maskable icon to its own shape: opaque to the corners, and everything
    // but the background inside the centred circle of 80 % of the width that always shows.
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.purpose === 'maskable' && i.sizes === `${size}x${size}`);
      assert.ok(icon, `a maskable icon of ${size} pixels`);
      const bytes = await page.evaluate(async (src) => Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer())),
                                        new URL(icon.src, session.server.url).href);
      const { width, height, rgba } = DecodePng(Buffer.from(bytes));
      assert.deepEqual([width, height], [size, size], icon.src);
      const background = Array.from(rgba.subarray(0, 4));
      assert.equal(background[3], 255, `${icon.src}: the corner is opaque`);
      assert.equal(manifest.background_color.toLowerCase(),
                   `#${background.slice(0, 3).map((c) => c.toString(16).padStart(2, '0')).join('')}`,
                   `${icon.src}: the background is the app's colour`);
      let outside = 0, drawn = 0;
      for (let y = 0; y < size; y++) {
        for (let x = 0; x < size; x++) {
          const at = (y * size + x) * 4;
          const other = [0, 1, 2, 3].some((c) => rgba[at + c] !== background[c]);
          if (!other) continue;
          drawn++;
          if (Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size) outside++;
        }
      }
      assert.equal(outside, 0, `${icon.src}: nothing drawn outside the safe zone`);
      assert.ok(drawn > 0.3 * size * size, `${icon.src}: the platform fills the safe zone (${drawn} pixels)`);
    }
    await page.close();
  });
});

describe('the page without WebGL 2', () => {
  test('tells the player what is missing instead of loading', async () => {
    const server = await StartServer();
    const browser = await LaunchBrowser(['--disable-3d-apis']);
    try {
      const page = await browser.newPage();
      const fetched = [];
      page.on('request', (request) => fetched.push(request.url()));
      await page.goto(GameUrl(server.url));
      await page.waitForFunction(() => document.body.dataset.state === 'failed', { timeout: 30000 });
      const text = await page.evaluate(() => document.getElementById('problem').innerText);
      assert.match(text, /WebGL 2/);
      assert.ok(!fetched.some((url) => url.endsWith('.wasm')), 'nothing large is downloaded');
    } finally {
      await browser.close();
      await server.close();
    }
  });
});

describe('offline', () => {
  test('after one visit the game starts again with the server gone', async () => {
    let server = await StartServer();
    const browser = await LaunchBrowser();
    try {
      const page = await browser.newPage();
      // The published page, as a player opens it: the worker keeps no development page.
      await page.goto(server.url);
      await WaitForGame(page);
      // The worker has cached the site once it is active and controls the page.
      await page.evaluate(async () => {
        await navigator.serviceWorker.ready;
        if (!navigator.serviceWorker.controller) {
          await new Promise((resolve) => navigator.serviceWorker.addEventListener('controllerchange', resolve));
        }
      });
      await server.close();
      server = null;
      await page.reload();
      await WaitForGame(page);
      const menu = await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu, offline');
      assert.equal(menu.ui.state, MenuState);
    } finally {
      await browser.close();
      await server?.close();
    }
  });
});
