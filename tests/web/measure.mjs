// Figures of the web build for docs/web.md, beside the native program's on the same machine:
//   - the download: whirlix.wasm, whirlix.data and whirlix.js, raw, as sent (Brotli) and gzipped (level 9);
//   - the start: page opened -> first frame, and -> the dump's first "Show Main Menu", on a first
//     visit (nothing cached) and on a second one (the service worker's copy);
//   - a frame at 1280 x 720 and at 1080 x 2340: wall time over the frame counter, in the headless
//     browser on SwiftShader with the frame rate unlimited, and natively drawn off screen.
// Usage: node tests/web/measure.mjs  (after scripts/build-web; prints a Markdown table).
// Not a test: nothing here passes or fails, it only reports.
import { readFileSync, statSync, existsSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { LaunchBrowser, MenuState, Native, RemoveFolder, RunNative, Site, StartServer } from './lib/harness.mjs';
import { BrowserFrame, Counted, Median, Settle, UnlimitedFrames } from './lib/frames.mjs';

const Sizes = [[1280, 720], [1080, 2340]];
// The machine's speed drifts from minute to minute with other work; each size is measured in
// pairs, the browser then the native program, and the ratio is taken pair by pair.
const Pairs = 3;

function Megabytes(n) {
  return `${(n / 1048576).toFixed(2)} MB`;
}

function DownloadSizes() {
  const rows = [];
  for (const name of ['whirlix.wasm', 'whirlix.data', 'whirlix.js', 'whirlix-data.js', 'music/Music.opus']) {
    const file = path.join(Site, name);
    if (!existsSync(file)) continue;
    const raw = statSync(file).size;
    const gz = gzipSync(readFileSync(file), { level: 9 }).length;
    // As sent: the site's Brotli copy where the build made one (release.json), else the file.
    const br = existsSync(`${file}.br`) ? statSync(`${file}.br`).size : raw;
    rows.push(`| ${name} | ${Megabytes(raw)} | ${Megabytes(br)} | ${Megabytes(gz)} |`);
  }
  return rows;
}

// Times on the page's own clock, from the start of its navigation, checked on every animation
// frame inside the page.
async function StartTimes(browser, url) {
  const context = await browser.createBrowserContext();
  const times = [];
  for (const visit of ['first visit', 'second visit']) {
    const page = await context.newPage();
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const firstFrame = await (await page.waitForFunction(
      () => window.whirlix && window.whirlix.ccall('whirlix_frame', 'number') > 0 && performance.now(),
      { polling: 'raf', timeout: 120000 })).jsonValue();
    const menu = await (await page.waitForFunction(
      (state) => JSON.parse(window.whirlix.ccall('whirlix_dump', 'string')).ui.state === state && performance.now(),
      { polling: 'raf', timeout: 120000 }, MenuState)).jsonValue();
    times.push({ visit, firstFrame, menu });
    // Let the service worker finish its copy before the second visit.
    await page.evaluate(() => navigator.serviceWorker && navigator.serviceWorker.ready);
    await page.close();
  }
  await context.close();
  return times;
}

// Natively: the wall time of a run of Settle + Counted frames less that of Settle frames.
function NativeFrame([width, height]) {
  const time = (frames) => {
    const start = performance.now();
    RemoveFolder(RunNative(['--render-offscreen', '--window', `${width}x${height}`, '--set', 'ads.enabled=false',
                            '--frames', String(frames)]));
    return performance.now() - start;
  };
  return (time(Settle + Counted) - time(Settle)) / Counted;
}

const server = await StartServer();
const browser = await LaunchBrowser(UnlimitedFrames);
try {
  console.log('| file | raw | Brotli (sent) | gzip -9 |\n|---|---|---|---|');
  console.log(DownloadSizes().join('\n'));
  console.log('\n| start (player\'s page, no options) | first frame | "Show Main Menu" |\n|---|---|---|');
  for (const t of await StartTimes(browser, server.url)) {
    console.log(`| ${t.visit} | ${t.firstFrame?.toFixed(0)} ms | ${t.menu?.toFixed(0)} ms |`);
  }
  console.log(`\n| frame (median of ${Pairs} pairs, range) | browser (SwiftShader) | native off screen (llvmpipe) | ratio |\n|---|---|---|---|`);
  for (const size of Sizes) {
    const web = [], native = [], ratio = [];
    for (let pair = 0; pair < Pairs; ++pair) {
      web.push(await BrowserFrame(browser, server.url, size));
      native.push(NativeFrame(size));
      ratio.push(web[pair] / native[pair]);
    }
    const figure = (values, digits, unit) =>
      `${Median(values).toFixed(digits)}${unit} (${Math.min(...values).toFixed(digits)} to ${Math.max(...values).toFixed(digits)})`;
    console.log(`| ${size.join(' x ')} | ${figure(web, 1, ' ms')} | ${figure(native, 1, ' ms')} | ${figure(ratio, 2, '')} |`);
  }
  console.log(`\nnative program: ${Native}; ${new Date().toISOString()}`);
} finally {
  await browser.close();
  await server.close();
}
