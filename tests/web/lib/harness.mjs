// What the browser tests share: the built site served on a free port, headless Chromium drawing
// WebGL 2 on SwiftShader, the game's page opened with command-line options and a script, its
// state dump, and the native program run with the same options to compare against.
//
// WHIRLIX_SITE (default build-web/site-dev, the published site and the development page
// dev.html, which alone takes options and a script from its address) and WHIRLIX_NATIVE (default
// build/whirlix) choose what is tested; CHROMIUM (default /usr/bin/chromium) the browser.
// WHIRLIX_PUBLISHED_SITE (default build-web/site) is the site as published.
import { spawnSync } from 'node:child_process';
import { after, before } from 'node:test';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Serve } from '../../../tools/web/serve.mjs';

export const Root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const Site = path.resolve(Root, process.env.WHIRLIX_SITE ?? 'build-web/site-dev');
export const PublishedSite = path.resolve(Root, process.env.WHIRLIX_PUBLISHED_SITE ?? 'build-web/site');
// The development page: the published page (index.html) ignores the address's query.
export const DevPage = 'dev.html';
export const Native = path.resolve(Root, process.env.WHIRLIX_NATIVE ?? 'build/whirlix');
const Chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';

// The options both sides run with: fixed 1/60 s frames and no stand-in adverts.
export const HeadlessArgs = ['--headless', '--set', 'ads.enabled=false'];
export const MenuState = 'Show Main Menu';

export async function StartServer(folder = Site) {
  if (!existsSync(path.join(folder, 'index.html'))) {
    throw new Error(`no built site in ${folder}: run scripts/build-web first`);
  }
  const server = await Serve(folder, 0);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}

// Sound may start without a gesture unless `extraArgs` names an --autoplay-policy of its own.
export async function LaunchBrowser(extraArgs = []) {
  const autoplay = extraArgs.some((arg) => arg.startsWith('--autoplay-policy='))
    ? [] : ['--autoplay-policy=no-user-gesture-required'];
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                ...autoplay, ...extraArgs];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: Chromium, headless: true, args, protocolTimeout: 300000 });
}

// The served site and a browser for the tests of one file (or suite): started before them,
// closed after them. Read `session.server` and `session.browser` inside the tests.
export function SiteAndBrowser(browserArgs = []) {
  const session = {};
  before(async () => {
    session.server = await StartServer();
    session.browser = await LaunchBrowser(browserArgs);
  });
  after(async () => {
    await session.browser?.close();
    await session.server?.close();
  });
  return session;
}

// The query of each option as an `arg=` and, when given, the script as a data URL.
export function GameQuery({ args = HeadlessArgs, script } = {}) {
  const query = new URLSearchParams();
  for (const arg of args) query.append('arg', arg);
  if (script !== undefined) {
    query.set('script', `data:text/plain;base64,${Buffer.from(script).toString('base64')}`);
  }
  return query.toString();
}

// The development page with those options, or the published page when there are none.
export function GameUrl(base, options = {}) {
  const text = GameQuery(options);
  return text ? `${base}${DevPage}?${text}` : base;
}

// Waits until the page has started the game, or fails with what the page told the player.
export async function WaitForGame(page, timeout = 120000) {
  await page.waitForFunction(
    () => document.body.dataset.state === 'failed' || (window.whirlix && document.body.dataset.state === 'running'),
    { timeout, polling: 50 });
  const state = await page.evaluate(() => document.body.dataset.state);
  if (state === 'failed') {
    const text = await page.evaluate(() => document.getElementById('problem').innerText);
    throw new Error(`the page could not start the game: ${text}`);
  }
}

export async function Dump(page) {
  return JSON.parse(await page.evaluate(() => window.whirlix.ccall('whirlix_dump', 'string')));
}

// Where the game draws the object at `objectPath` for a tap, in CSS pixels of the page, or null
// when it is not on the screen.
export async function TapPoint(page, objectPath) {
  return page.evaluate((where) => {
    const pixels = JSON.parse(window.whirlix.ccall('whirlix_tap_point', 'string', ['string'], [where]));
    if (!pixels) return null;
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    return { x: box.left + pixels[0] * box.width / canvas.width, y: box.top + pixels[1] * box.height / canvas.height };
  }, objectPath);
}

export async function Frame(page) {
  return page.evaluate(() => window.whirlix.ccall('whirlix_frame', 'number'));
}

// Polls the dump until `test` accepts it; returns that dump. The test runs in Node, on the
// parsed dump, so the failure message can show the last one seen.
export async function WaitForDump(page, test, what, timeout = 60000) {
  const end = Date.now() + timeout;
  let dump;
  for (;;) {
    dump = await Dump(page);
    if (test(dump)) return dump;
    if (Date.now() > end) {
      throw new Error(`waited ${timeout / 1000} s for ${what}; last dump: frame ${dump.frame}, ` +
                      `ui ${JSON.stringify(dump.ui)}, car ${JSON.stringify(dump.car)}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

export async function WaitForFrame(page, frame, timeout = 300000) {
  await page.waitForFunction((f) => window.whirlix.ccall('whirlix_frame', 'number') >= f,
                             { timeout, polling: 100 }, frame);
}

// A file of the game's file system (e.g. a dump written by a script), as text.
export async function ReadGameFile(page, file) {
  return page.evaluate((f) => window.whirlix.FS.readFile(f, { encoding: 'utf8' }), file);
}

// Runs the native program with `args` (and the script, if any, from a temporary file) in a
// fresh data folder; returns the temporary folder, which holds script.txt and whatever the
// run wrote there. The caller removes it with RemoveFolder.
export function RunNative(args, script) {
  if (!existsSync(Native)) throw new Error(`no native build at ${Native}: run scripts/build first`);
  const folder = mkdtempSync(path.join(tmpdir(), 'whirlix-web-'));
  const all = ['--data-dir', path.join(folder, 'data'), ...args];
  if (script !== undefined) {
    writeFileSync(path.join(folder, 'script.txt'), script);
    all.push('--script', path.join(folder, 'script.txt'));
  }
  const run = spawnSync(Native, all, { cwd: folder, encoding: 'utf8', timeout: 600000 });
  if (run.status !== 0) {
    throw new Error(`${Native} ${all.join(' ')} ended with ${run.status ?? run.signal}: ${run.stderr}`);
  }
  return folder;
}

export function ReadJson(file) {
  return JSON.parse(readFileSync(file, 'utf8'));
}

export function RemoveFolder(folder) {
  rmSync(folder, { recursive: true, force: true });
}
