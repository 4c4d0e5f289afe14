// Timing the game's frames in the browser, for the tools beside tests/web/ (measure.mjs,
// compare.mjs, frame-split.mjs): a page of the menu at a given size, with the frame rate
// unlimited, timed over a long count of frames after it has settled.
import { Frame, GameUrl, HeadlessArgs } from './harness.mjs';

// Chromium's options for frames as fast as the GPU process draws them.
export const UnlimitedFrames = ['--disable-frame-rate-limit', '--disable-gpu-vsync'];

// Frames counted: after the menu has settled (the splash and the menu's first seconds), over
// this many more frames. With the frame rate unlimited the page runs ahead of the GPU process
// by a couple of hundred frames at a time and then waits a second or two for it to catch up;
// a long count takes in many such waits, so that the figure is the GPU process's own rate.
export const Settle = 300, Counted = 1800;

export function Median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// Milliseconds per frame of a new page of the game at `url`, `width` x `height` CSS pixels at a
// device pixel ratio of 1, in wall time over `counted` frames after `settle`.
export async function BrowserFrame(browser, url, [width, height], { settle = Settle, counted = Counted } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width, height, deviceScaleFactor: 1 });
  await page.goto(GameUrl(url, { args: HeadlessArgs }));
  await page.waitForFunction((f) => window.whirlix && window.whirlix.ccall('whirlix_frame', 'number') >= f,
                             { timeout: 300000, polling: 20 }, settle);
  const f0 = await Frame(page), t0 = performance.now();
  await page.waitForFunction((f) => window.whirlix.ccall('whirlix_frame', 'number') >= f,
                             { timeout: 300000, polling: 20 }, f0 + counted);
  const f1 = await Frame(page), t1 = performance.now();
  await page.close();
  return (t1 - t0) / (f1 - f0);
}
