// Plays one script of input in the native program and in the browser, both with fixed 1/60 s
// frames, and gathers the state dumps the script writes on chosen frames, for comparing the two.
import path from 'node:path';
import { GameUrl, HeadlessArgs, ReadGameFile, ReadJson, RemoveFolder, RunNative, WaitForFrame, WaitForGame } from './harness.mjs';

// Thirty seconds of play: PLAY, then a run every five seconds, each steered a little differently
// with the keys and with touches on either half of a 1280 x 720 screen. Every run ends in a crash.
export const ThirtySeconds = `
120  tap /Ui/Menu/Play
150  keydown Left
153  keyup Left
200  press 1000 360
204  release 1000 360
240  press 200 360
243  release 200 360
420  tap /Ui/Results/Restart
450  keydown Right
456  keyup Right
500  press 300 500
503  release 300 500
720  tap /Ui/Results/Restart
760  press 1100 200
763  release 1100 200
800  keydown Left
806  keyup Left
1020 tap /Ui/Results/Restart
1040 press 100 600
1045 release 100 600
1320 tap /Ui/Results/Restart
1330 keydown Left
1333 keyup Left
1380 keydown Left
1383 keyup Left
1430 keydown Left
1433 keyup Left
1620 tap /Ui/Results/Restart
1700 press 900 400
1720 release 900 400
`;
export const Frames = 1800;

// The script with a dump after each of `frames`, into the folder `dir` of either side.
export function WithDumps(script, frames, dir) {
  return script + frames.map((f) => `${f} dump ${dir}/dump-${f}.json`).join('\n') + '\n';
}

// Runs natively; returns the dumps by the frame they were asked on. A relative dump goes
// beside the script, in the run's temporary folder.
export function PlayNative(script, frames) {
  const dumps = new Map();
  const prepared = WithDumps(script, frames, '.');
  const folder = RunNative([...HeadlessArgs, '--frames', String(Frames)], prepared);
  try {
    for (const f of frames) dumps.set(f, ReadJson(path.join(folder, `dump-${f}.json`)));
  } finally {
    RemoveFolder(folder);
  }
  return dumps;
}

// Runs in a page of `browser` at 1280 x 720; returns the dumps by frame.
export async function PlayInBrowser(browser, url, script, frames) {
  const page = await browser.newPage();
  try {
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1 });
    await page.goto(GameUrl(url, { args: HeadlessArgs, script: WithDumps(script, frames, '/tmp') }));
    await WaitForGame(page);
    await WaitForFrame(page, Math.max(...frames) + 2);
    const dumps = new Map();
    for (const f of frames) dumps.set(f, JSON.parse(await ReadGameFile(page, `/tmp/dump-${f}.json`)));
    return dumps;
  } finally {
    await page.close();
  }
}

// The frames on which a crash shows first in dumps taken every frame: each frame whose dump
// says crashed where the one before did not.
export function CrashFrames(dumps) {
  const frames = [...dumps.keys()].sort((a, b) => a - b);
  const crashes = [];
  for (let i = 1; i < frames.length; i++) {
    const before = dumps.get(frames[i - 1]), now = dumps.get(frames[i]);
    if (frames[i] === frames[i - 1] + 1 && now.car.crashed && !before.car.crashed) crashes.push(frames[i]);
  }
  return crashes;
}

export function Distance(a, b) {
  return Math.hypot(...a.map((v, i) => v - b[i]));
}
