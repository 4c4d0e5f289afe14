// Two builds of the site side by side: the frame of the main menu in each, in pairs taken in the
// same minutes, and the second build's frame over the first's, pair by pair. The pages take turns
// at going first: in one browser, a page measured right after another runs a few per cent faster
// than it would first (docs/web.md), so pairs always taken in one order flatter the second build.
// Usage: node tests/web/compare.mjs SITE_A SITE_B [WIDTHxHEIGHT ...] (development sites, with
// dev.html: copies of build-web/site-dev; default sizes 1280x720 and
// 1080x2340); PAIRS (default 6) and COUNTED (frames timed in each page, default 1800) in the
// environment. Not a test: it only reports.
import { LaunchBrowser, StartServer } from './lib/harness.mjs';
import { BrowserFrame, Counted, Median, UnlimitedFrames } from './lib/frames.mjs';

const [first, second, ...sizeArgs] = process.argv.slice(2);
if (!first || !second) {
  console.error('usage: node tests/web/compare.mjs SITE_A SITE_B [WIDTHxHEIGHT ...]');
  process.exit(2);
}
const sizes = (sizeArgs.length ? sizeArgs : ['1280x720', '1080x2340']).map((size) => {
  const match = /^(\d+)x(\d+)$/.exec(size);
  if (!match) {
    console.error(`compare: ${size} is not WIDTHxHEIGHT`);
    process.exit(2);
  }
  return [Number(match[1]), Number(match[2])];
});
const pairs = Number(process.env.PAIRS ?? 6);
const counted = Number(process.env.COUNTED ?? Counted);

const servers = [await StartServer(first), await StartServer(second)];
const browser = await LaunchBrowser(UnlimitedFrames);
try {
  console.log(`| frame (${pairs} pairs of ${counted} frames) | ${first} | ${second} | second / first, pair by pair | median |`);
  console.log('|---|---|---|---|---|');
  for (const size of sizes) {
    const times = [[], []];
    for (let pair = 0; pair < pairs; ++pair) {
      for (const side of pair % 2 ? [1, 0] : [0, 1]) {
        times[side].push(await BrowserFrame(browser, servers[side].url, size, { counted }));
      }
    }
    const ratios = times[1].map((time, pair) => time / times[0][pair]).sort((a, b) => a - b);
    console.log(`| ${size.join(' x ')} | ${Median(times[0]).toFixed(2)} ms | ${Median(times[1]).toFixed(2)} ms | ` +
                `${ratios.map((r) => r.toFixed(2)).join(' ')} | ${Median(ratios).toFixed(3)} |`);
  }
} finally {
  await browser.close();
  for (const server of servers) await server.close();
}
