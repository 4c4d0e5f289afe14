// Sound where the browser lets a page play only after a gesture, as phones' browsers do, or
// has suspended its audio (a page hidden for a while): the game's audio waits, suspended,
// until the next touch, and then plays (the menu's music). Headless Chromium plays without a
// gesture whatever its --autoplay-policy, so the test suspends the game's audio contexts
// itself, as such a browser would have them. The contexts and the sounds started on them are
// counted from outside, with the browser's real Web Audio underneath. The music reaches the game
// through the browser's Opus decoder, or as the WAV where that fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GameUrl, MenuState, SiteAndBrowser, WaitForDump, WaitForGame } from './lib/harness.mjs';

const session = SiteAndBrowser();

// Keeps every AudioContext the page makes, and puts an analyser in front of each one's output,
// so that the test can hear what the game plays.
function ListenToAudio() {
  window.whirlixAudio = { contexts: [], analysers: new Map() };
  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...options) {
      super(...options);
      window.whirlixAudio.contexts.push(this);
    }
  };
  const connect = AudioNode.prototype.connect;
  AudioNode.prototype.connect = function (target, ...rest) {
    if (!(target instanceof AudioDestinationNode)) return connect.call(this, target, ...rest);
    let analyser = window.whirlixAudio.analysers.get(target);
    if (!analyser) {
      analyser = target.context.createAnalyser();
      analyser.fftSize = 2048;
      connect.call(analyser, target);
      window.whirlixAudio.analysers.set(target, analyser);
    }
    return connect.call(this, analyser, ...rest);
  };
}

// The contexts' states, the furthest audio clock, and the loudest sample of the last 2048.
const Audio = (page) => page.evaluate(() => {
  let loudest = 0;
  for (const analyser of window.whirlixAudio.analysers.values()) {
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
  }
  return {
    states: window.whirlixAudio.contexts.map((c) => c.state),
    time: Math.max(0, ...window.whirlixAudio.contexts.map((c) => c.currentTime)),
    loudest,
  };
});

// The music comes as Opus, decoded by the browser into the WAV the game loads; where the Opus
// file cannot be had (or decoded), the WAV itself is fetched.
for (const { opus, source } of [{ opus: 'served', source: 'opus' }, { opus: 'refused', source: 'wav' }]) {
  test(`with the music's Opus ${opus}: suspended sound starts again with the next touch`, async () => {
    const page = await session.browser.newPage();
    await page.setViewport({ width: 1280, height: 720, deviceScaleFactor: 1, hasTouch: true });
    await page.evaluateOnNewDocument(ListenToAudio);
    // The page's own requests, not the service worker's, so that the Opus file can be refused.
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on('request', (request) => (opus === 'refused' && request.url().endsWith('/Music.opus')
      ? request.abort() : request.continue()));
    // Not --headless, which plays no sound: real frames and the game's own audio.
    await page.goto(GameUrl(session.server.url, { args: ['--set', 'ads.enabled=false'] }));
    await WaitForGame(page);
    await WaitForDump(page, (d) => d.ui.state === MenuState, 'the main menu');
    assert.equal(await page.evaluate(() => window.whirlix.musicSource), source);
    await page.evaluate(() => Promise.all(window.whirlixAudio.contexts.map((c) => c.suspend())));
    const before = await Audio(page);
    assert.ok(before.states.length >= 1, 'the game made its audio context');
    await new Promise((resolve) => setTimeout(resolve, 500));
    const waiting = await Audio(page);
    assert.deepEqual(waiting.states, waiting.states.map(() => 'suspended'), 'the game leaves its audio suspended');
    assert.equal(waiting.time, before.time, 'no audio time passes before a gesture');

    // A touch on the track below the menu's buttons, which presses nothing.
    await page.touchscreen.tap(100, 680);
    await page.waitForFunction(() => window.whirlixAudio.contexts.some((c) => c.state === 'running'),
                               { timeout: 10000 });
    const playing = await Audio(page);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const later = await Audio(page);
    assert.ok(later.time > playing.time + 0.5, `the audio clock runs (${playing.time} s, then ${later.time} s)`);
    assert.ok(later.loudest > 0.01, `the music is heard (the loudest sample ${later.loudest})`);
    await page.close();
  });
}
