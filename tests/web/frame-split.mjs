// Where a browser frame of the main menu goes, for docs/web.md: over 600 frames at 1280 x 720
// (after 300 of settling, as tests/web/measure.mjs counts them), with the frame rate unlimited:
//   - wall time per frame;
//   - the page's main thread, from a sampling profile: the wasm's own code, the JavaScript glue
//     around each WebGL call (with the call itself), the rest of the page's JavaScript, idle;
//   - each of Chromium's processes' CPU time per frame (the GPU process is where ANGLE and
//     SwiftShader draw), from /proc;
//   - in a second page, with every WebGL call wrapped: the calls per frame by name, the time in
//     them and the time inside the animation frames' callbacks (the wrapping adds its own cost).
// Usage: node tests/web/frame-split.mjs  (after scripts/build-web). Not a test: it only reports.
import { readFileSync, readdirSync } from 'node:fs';
import { Frame, GameUrl, HeadlessArgs, LaunchBrowser, StartServer } from './lib/harness.mjs';
import { Settle, UnlimitedFrames } from './lib/frames.mjs';

const Size = [1280, 720];
// Frames counted after settling, fewer than measure.mjs counts.
const Counted = 600;
const TicksPerSecond = 100;

// CPU seconds (user + system) of every Chromium process under `root`, by its --type.
function ProcessTimes(root) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      const cpu = (Number(fields[11]) + Number(fields[12])) / TicksPerSecond;
      const command = readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      const type = (command.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
      const utility = (command.match(/--utility-sub-type=([\w.]+)/) || [null, ''])[1];
      children.set(Number(entry), { parent, cpu, type: utility ? `${type} ${utility}` : type });
    } catch { /* gone meanwhile */ }
  }
  const times = {};
  const add = (pid) => {
    const p = children.get(pid);
    if (!p) return;
    times[p.type] = (times[p.type] ?? 0) + p.cpu;
    for (const [child, c] of children) if (c.parent === pid) add(child);
  };
  add(root);
  return times;
}

async function OpenSettled(browser, url, counting) {
  const page = await browser.newPage();
  await page.setViewport({ width: Size[0], height: Size[1], deviceScaleFactor: 1 });
  if (counting) {
    await page.evaluateOnNewDocument(() => {
      // Calls and time by WebGL function, and the time inside the animation frames' callbacks.
      window.glCalls = {}; window.glMs = {}; window.rafMs = 0;
      const proto = WebGL2RenderingContext.prototype;
      for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (typeof d.value !== 'function') continue;
        const f = d.value;
        proto[name] = function (...a) {
          const start = performance.now();
          const result = f.apply(this, a);
          window.glCalls[name] = (window.glCalls[name] ?? 0) + 1;
          window.glMs[name] = (window.glMs[name] ?? 0) + performance.now() - start;
          return result;
        };
      }
      const raf = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => raf((t) => {
        const start = performance.now();
        callback(t);
        window.rafMs += performance.now() - start;
      });
    });
  }
  await page.goto(GameUrl(url, { args: HeadlessArgs }));
  await page.waitForFunction((f) => window.whirlix && window.whirlix.ccall('whirlix_frame', 'number') >= f,
                             { timeout: 300000, polling: 20 }, Settle);
  return page;
}

async function WaitFrames(page, frames) {
  const f0 = await Frame(page), t0 = performance.now();
  await page.waitForFunction((f) => window.whirlix.ccall('whirlix_frame', 'number') >= f,
                             { timeout: 300000, polling: 200 }, f0 + frames);
  return { frames: (await Frame(page)) - f0, ms: performance.now() - t0 };
}

// Self time of a profile's nodes, grouped: wasm, the WebGL glue, other JavaScript, idle, etc.
function Groups(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  for (let i = 0; i < profile.samples.length; ++i) {
    const dt = (profile.timeDeltas[i + 1] ?? 0) / 1000;
    self.set(profile.samples[i], (self.get(profile.samples[i]) ?? 0) + dt);
  }
  const groups = {}, wasm = {}, glue = {}, other = {};
  for (const [id, ms] of self) {
    const { functionName: name, url } = byId.get(id).callFrame;
    let group;
    if (name === '(idle)' || name === '(program)' || name === '(garbage collector)') group = name;
    else if (url.endsWith('.wasm') || name.startsWith('$') || name.startsWith('wasm-function')) {
      group = 'wasm';
      wasm[name] = (wasm[name] ?? 0) + ms;
    } else if (/^_(gl|emscripten_gl|emscripten_webgl)/.test(name) || /^(webgl|GL|emscriptenWebGL)/.test(name)) {
      group = 'WebGL glue and calls';
      glue[name] = (glue[name] ?? 0) + ms;
    } else {
      group = 'other JavaScript';
      other[`${name || '(anonymous)'} ${url.split('/').pop()}`] = (other[`${name || '(anonymous)'} ${url.split('/').pop()}`] ?? 0) + ms;
    }
    groups[group] = (groups[group] ?? 0) + ms;
  }
  return { groups, wasm, glue, other };
}

const Top = (o, n, per) => Object.entries(o).sort((a, b) => b[1] - a[1]).slice(0, n)
  .map(([k, v]) => `${k} ${(v / per).toFixed(3)}`).join('; ');

const server = await StartServer();
const browser = await LaunchBrowser(UnlimitedFrames);
try {
  const root = browser.process().pid;
  // 1. wall time and the processes' CPU time, nothing attached.
  let page = await OpenSettled(browser, server.url, false);
  const before = ProcessTimes(root);
  const plain = await WaitFrames(page, Counted);
  const after = ProcessTimes(root);
  console.log(`wall: ${(plain.ms / plain.frames).toFixed(2)} ms per frame over ${plain.frames} frames`);
  for (const type of Object.keys(after)) {
    console.log(`  CPU ${type}: ${(1000 * (after[type] - (before[type] ?? 0)) / plain.frames).toFixed(2)} ms per frame`);
  }
  // 2. the main thread's sampling profile.
  const cdp = await page.createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 100 });
  await cdp.send('Profiler.start');
  const profiled = await WaitFrames(page, Counted);
  const { profile } = await cdp.send('Profiler.stop');
  const { groups, wasm, glue, other } = Groups(profile);
  console.log(`profiled: ${(profiled.ms / profiled.frames).toFixed(2)} ms per frame; main thread, ms per frame:`);
  console.log('  ' + Top(groups, 10, profiled.frames));
  console.log('  wasm: ' + Top(wasm, 12, profiled.frames));
  console.log('  glue: ' + Top(glue, 12, profiled.frames));
  console.log('  other: ' + Top(other, 12, profiled.frames));
  await page.close();
  // 3. the WebGL calls per frame.
  page = await OpenSettled(browser, server.url, true);
  await page.evaluate(() => { window.glCalls = {}; window.glMs = {}; window.rafMs = 0; });
  const counted = await WaitFrames(page, Counted);
  const { calls, ms, raf } = await page.evaluate(() => ({ calls: window.glCalls, ms: window.glMs, raf: window.rafMs }));
  const per = counted.frames;
  const total = Object.values(calls).reduce((a, b) => a + b, 0);
  const glTotal = Object.values(ms).reduce((a, b) => a + b, 0);
  console.log(`timed: ${(counted.ms / per).toFixed(2)} ms per frame; in the frame callback ${(raf / per).toFixed(2)} ms, ` +
              `of which in WebGL calls ${(glTotal / per).toFixed(2)} ms`);
  console.log('  WebGL ms per frame: ' + Top(ms, 10, per));
  console.log(`  WebGL calls per frame: ${(total / per).toFixed(0)}: ` +
              Object.entries(calls).sort((a, b) => b[1] - a[1])
                .map(([k, v]) => `${k} ${(v / per).toFixed(1)}`).join(', '));
  await page.close();
} finally {
  await browser.close();
  await server.close();
}
