// The main menu in the browser looks like the native game's, drawn off screen at the same size
// after the same frames: the same picture size, and colours that agree in their means and in a
// coarse histogram. The two rasterisers (SwiftShader, llvmpipe) differ in edges and rounding, so
// the pictures are compared by their statistics, not pixel by pixel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { readFileSync, writeFileSync } from 'node:fs';
import { ColourStatistics, DecodePng } from './lib/png.mjs';
import { GameUrl, HeadlessArgs, RemoveFolder, RunNative, SiteAndBrowser, WaitForFrame, WaitForGame } from './lib/harness.mjs';

// The game pauses at this frame on both sides, so the picture holds still to be taken.
const PauseFrame = 300;
const Script = `${PauseFrame} pause\n`;
// How far the pictures may part: each channel's mean, out of 255, and the share of the pixels
// that may sit in another eighth of a channel's range (half the summed differences of the bins).
const MeanTolerance = 2;
const HistogramTolerance = 0.02;

const session = SiteAndBrowser();

test('the menu looks as it does natively', async (t) => {
  const folder = RunNative(['--render-offscreen', '--window', '1280x720', '--set', 'ads.enabled=false',
                            '--frames', String(PauseFrame + 30), '--screenshot', 'native.png'], Script);
  const native = DecodePng(readFileSync(path.join(folder, 'native.png')));
  RemoveFolder(folder);

  const page = await session.browser.newPage();
  await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
  await page.goto(GameUrl(session.server.url, { args: HeadlessArgs, script: Script }));
  await WaitForGame(page);
  await WaitForFrame(page, PauseFrame + 30);
  const shot = await page.screenshot({ type: 'png' });
  if (process.env.WHIRLIX_KEEP_SCREENSHOT) writeFileSync(process.env.WHIRLIX_KEEP_SCREENSHOT, shot);
  const web = DecodePng(shot);
  await page.close();

  assert.deepEqual([web.width, web.height], [native.width, native.height], 'the picture size');
  const a = ColourStatistics(web), b = ColourStatistics(native);
  const channels = ['red', 'green', 'blue'];
  for (let c = 0; c < 3; c++) {
    const meanGap = Math.abs(a.mean[c] - b.mean[c]);
    assert.ok(meanGap <= MeanTolerance,
              `${channels[c]}: mean ${a.mean[c].toFixed(1)} in the browser, ${b.mean[c].toFixed(1)} natively`);
    const moved = a.histogram[c].reduce((sum, share, i) => sum + Math.abs(share - b.histogram[c][i]), 0) / 2;
    t.diagnostic(`${channels[c]}: mean ${a.mean[c].toFixed(2)} / ${b.mean[c].toFixed(2)} native, ` +
                 `${(moved * 100).toFixed(2)} % of the pixels in other bins`);
    assert.ok(moved <= HistogramTolerance,
              `${channels[c]}: ${(moved * 100).toFixed(1)} % of the pixels in other bins ` +
              `(browser ${a.histogram[c].map((s) => s.toFixed(3))}, native ${b.histogram[c].map((s) => s.toFixed(3))})`);
  }
});
