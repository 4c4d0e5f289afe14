// The same input gives the same game in the browser as natively: thirty seconds of scripted
// play, with fixed 1/60 s frames on both sides, end with the same tickets and crash on the same
// frames. The car stays within a thousandth of a world unit of where it is natively for the
// first twenty seconds (four runs). The two builds' mathematical functions differ in the last
// bit (Emscripten's C library against glibc), and a contact that barely happens on one side
// parts the cars by a few thousandths in the fifth run (docs/web.md): from then on they must
// stay within a hundredth, and the runs must still end alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SiteAndBrowser } from './lib/harness.mjs';
import { CrashFrames, Distance, Frames, PlayInBrowser, PlayNative, ThirtySeconds } from './lib/replay.mjs';

const PositionTolerance = 1e-3;
const ExactFrames = 1200;
const LaterTolerance = 1e-2;

const session = SiteAndBrowser();

// Dumps every 30 frames, and every frame in the ten before each crash seen natively (found from
// a first native pass every ten frames), so the crash frames compare exactly.
function ChosenFrames() {
  const coarse = [];
  for (let f = 0; f < Frames - 1; f += 10) coarse.push(f);
  const first = PlayNative(ThirtySeconds, coarse);
  const frames = new Set();
  for (let f = 0; f < Frames - 1; f += 30) frames.add(f);
  for (let i = 1; i < coarse.length; i++) {
    if (first.get(coarse[i]).car.crashed && !first.get(coarse[i - 1]).car.crashed) {
      for (let f = coarse[i - 1]; f <= coarse[i]; f++) frames.add(f);
    }
  }
  frames.add(Frames - 2);
  return [...frames].sort((a, b) => a - b);
}

test('thirty seconds of the same script play out the same in the browser as natively', async (t) => {
  const frames = ChosenFrames();
  const native = PlayNative(ThirtySeconds, frames);
  const web = await PlayInBrowser(session.browser, session.server.url, ThirtySeconds, frames);

  const nativeCrashes = CrashFrames(native);
  assert.ok(nativeCrashes.length >= 3, `the script crashes several runs natively (${nativeCrashes})`);
  let parted = null, firstApart = null;
  for (const f of frames) {
    const gap = Distance(web.get(f).car.position, native.get(f).car.position);
    if (gap > PositionTolerance && firstApart === null) firstApart = f;
    if (gap > (f < ExactFrames ? PositionTolerance : LaterTolerance)) {
      parted = { frame: f, gap, web: web.get(f).car.position, native: native.get(f).car.position };
      break;
    }
  }
  t.diagnostic(`first sampled frame more than ${PositionTolerance} apart: ${firstApart ?? 'none'}`);
  t.diagnostic(`native crash frames ${nativeCrashes}; in the browser ${CrashFrames(web)}; ` +
               `largest gap ${Math.max(...frames.map((f) => Distance(web.get(f).car.position, native.get(f).car.position)))}`);
  assert.equal(parted, null, `the car's positions part: ${JSON.stringify(parted)}`);
  assert.deepEqual(CrashFrames(web), nativeCrashes, 'the crash frames');
  const last = frames[frames.length - 1];
  const outcome = (d) => ({ tickets: d.ui.score, best: d.profile.BestScore, tries: d.profile.Tries,
                            coins: d.profile.Coins, state: d.ui.state });
  assert.deepEqual(outcome(web.get(last)), outcome(native.get(last)), 'the outcome');
  for (const f of frames) {
    assert.equal(web.get(f).ui.score, native.get(f).ui.score, `the tickets on frame ${f}`);
  }
});
