// The time to the main menu on a first visit over a slow link, for docs/web.md: DevTools' network
// emulation at 8 Mbit/s each way and 60 ms, the published site served with its precompressed
// files and, beside it, a copy without them (as a host that compresses nothing sends it).
// Each visit is in a fresh browser context (nothing cached); the browser's first page with
// WebGL is left out of the count (unthrottled, first), as a phone's browser has its GPU side
// running already.
// Usage: node tests/web/throttled.mjs [VISITS]  (after scripts/build-web). Not a test.
import { cpSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { Serve } from '../../tools/web/serve.mjs';
import { LaunchBrowser, MenuState, PublishedSite } from './lib/harness.mjs';

const Link = { offline: false, downloadThroughput: 8e6 / 8, uploadThroughput: 8e6 / 8, latency: 60 };
const Visits = Number(process.argv[2] ?? 3);

function Uncompressed() {
  const folder = mkdtempSync(path.join(tmpdir(), 'whirlix-plain-'));
  cpSync(PublishedSite, folder, { recursive: true });
  for (const entry of readdirSync(folder, { recursive: true })) {
    if (entry.endsWith('.br') || entry.endsWith('.gz')) rmSync(path.join(folder, entry));
  }
  return folder;
}

// Milliseconds on the page's clock from its navigation to the first frame and to the menu, and
// the bytes that came over the link.
async function Visit(browser, url, throttled) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const devtools = await page.createCDPSession();
  await devtools.send('Network.enable');
  let received = 0;
  devtools.on('Network.loadingFinished', (event) => { received += event.encodedDataLength; });
  if (throttled) await devtools.send('Network.emulateNetworkConditions', Link);
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  const firstFrame = await (await page.waitForFunction(
    () => window.whirlix && window.whirlix.ccall('whirlix_frame', 'number') > 0 && performance.now(),
    { polling: 'raf', timeout: 180000 })).jsonValue();
  const menu = await (await page.waitForFunction(
    (state) => JSON.parse(window.whirlix.ccall('whirlix_dump', 'string')).ui?.state === state && performance.now(),
    { polling: 'raf', timeout: 180000 }, MenuState)).jsonValue();
  await context.close();
  return { firstFrame, menu, received };
}

const plain = Uncompressed();
const browser = await LaunchBrowser();
try {
  for (const [what, folder] of [['precompressed', PublishedSite], ['uncompressed', plain]]) {
    const server = await Serve(folder, 0);
    const url = `http://127.0.0.1:${server.address().port}/`;
    await Visit(browser, url, false);  // the browser's GPU side started, outside the count
    for (let i = 0; i < Visits; i++) {
      const { firstFrame, menu, received } = await Visit(browser, url, true);
      console.log(`${what}: first frame ${(firstFrame / 1000).toFixed(2)} s, menu ${(menu / 1000).toFixed(2)} s, ` +
                  `${(received / 1048576).toFixed(2)} MB over the link`);
    }
    server.closeAllConnections();
    server.close();
  }
} finally {
  await browser.close();
  rmSync(plain, { recursive: true, force: true });
}
