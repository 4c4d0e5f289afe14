// The page around the game: checks for WebGL 2, downloads the game with a progress bar, starts
// it on the canvas, and tells the player plainly when something stands in the way.
//
// Sections: the page's state; problems; notices; progress; downloads; the game's start; one tab
// at a time; the phone's full screen and gestures; the service worker; start-up.
//
// The published page (index.html) starts the game with no options: a link cannot drive it. The
// development page (dev.html, made only by `scripts/build-web` into build-web/site-dev, never
// into the published site; its <html> carries data-dev) takes the desktop's command-line options
// from the URL's query: each `arg=` is one argument (`?arg=--headless&arg=--set&arg=ads.enabled=false`),
// and `script=URL` fetches a script of input (from the site or a data: URL), written to
// /tmp/script.txt and given as `--script /tmp/script.txt`.
'use strict';

(() => {
  const Files = { js: 'whirlix.js', wasm: 'whirlix.wasm', data: 'whirlix.data' };
  const ScriptPath = '/tmp/script.txt';
  const Dev = document.documentElement.hasAttribute('data-dev');
  // Held by the tab that plays, for as long as it is open: the profile is one per site, and two
  // tabs saving over each other would lose one's progress.
  const GameLock = 'whirlix-game';

  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const barFill = document.getElementById('bar-fill');
  const bar = barFill.parentElement;
  const statusLine = document.getElementById('status');

  // ---- The page's state: "loading", "running", "failed" or "blocked" (another tab plays), on
  // <body data-state>. ----
  function SetState(state) {
    document.body.dataset.state = state;
  }

  // ---- Problems: a card in place of the game, with the reason in words a player reads. ----
  function ShowProblem(title, text, canRetry, state = 'failed') {
    SetState(state);
    loading.hidden = true;
    document.getElementById('problem-title').textContent = title;
    document.getElementById('problem-text').textContent = text;
    const retry = document.getElementById('retry');
    retry.hidden = !canRetry;
    retry.onclick = () => location.reload();
    document.getElementById('problem').hidden = false;
  }

  function HideProblem() {
    document.getElementById('problem').hidden = true;
    loading.hidden = false;
  }

  // ---- Notices: a line over the game that plays on, for what the player must know (the
  // saved progress). <body data-storage> names the last one, for tests. ----
  const StorageNotices = {
    unreadable: 'Your saved progress could not be read from this browser\'s storage. ' +
                'This visit will not be saved, so what is stored stays as it was: reload to try again.',
    full: 'Your progress could not be saved: this browser\'s storage for the site is full. ' +
          'Free some space (or clear other sites\' data) and reload, or progress from now on is lost.',
    unwritable: 'Your progress could not be saved to this browser\'s storage; progress from now on may be lost.',
  };

  function OnStorageProblem(kind, detail) {
    document.body.dataset.storage = kind;
    const notice = document.getElementById('notice');
    document.getElementById('notice-text').textContent =
      `${StorageNotices[kind] || StorageNotices.unwritable} (${detail})`;
    document.getElementById('notice-close').onclick = () => {
      notice.hidden = true;
      canvas.focus();
    };
    notice.hidden = false;
  }

  // ---- Progress: the bar shows the bytes of the downloads, then the start-up's own steps. ----
  let shownFraction = 0;
  function ShowProgress(fraction, text) {
    shownFraction = Math.max(shownFraction, Math.min(1, fraction));
    barFill.style.width = `${(shownFraction * 100).toFixed(1)}%`;
    bar.setAttribute('aria-valuenow', String(Math.round(shownFraction * 100)));
    if (text !== undefined) statusLine.textContent = text;
  }

  // The game's own status lines; "Downloading data... (3/10)" carries a fraction.
  function OnStatus(text) {
    if (!text) return;
    const parts = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text);
    if (parts && Number(parts[2]) > 0) ShowProgress(Number(parts[1]) / Number(parts[2]));
  }

  // ---- Downloads: each file read as a stream, so the bar moves while the bytes arrive. ----
  class DownloadError extends Error {}

  // The release's list (release.json, written by the build): each file's size as the game reads
  // it. The stream gives those bytes whatever the host compresses, so the bar counts them against
  // these sizes; a compressed response's Content-Length is what was sent, not what arrives.
  // Fetched beside the downloads; without it, a length that is not of compressed bytes serves.
  let knownSizes = null;
  let sizesAsked = false;
  function FetchSizes() {
    if (sizesAsked) return;
    sizesAsked = true;
    fetch('release.json')
      .then((response) => (response.ok ? response.json() : null))
      .then((release) => {
        knownSizes = (release && release.files) || null;
        if (downloads.size) ReportDownloads();
      })
      .catch(() => { sizesAsked = false; });  // a TRY AGAIN asks again
  }

  const downloads = new Map(); // name -> { loaded, total }
  // Each file's download, kept across a TRY AGAIN: only what failed is fetched again, and one
  // still under way is waited for rather than started twice.
  const downloaded = new Map(); // name -> promise of its ArrayBuffer
  function ReportDownloads() {
    let loaded = 0, total = 0;
    for (const [name, d] of downloads) {
      const size = knownSizes && knownSizes[name] ? knownSizes[name].size : d.total;
      loaded += Math.min(d.loaded, size || d.loaded);
      total += size || d.loaded;
    }
    const megabytes = (n) => (n / 1048576).toFixed(1);
    // The bytes are 95 % of the bar; starting the game is the rest.
    ShowProgress(total > 0 ? 0.95 * (loaded / total) : 0,
                 `Downloading… ${megabytes(loaded)} of ${megabytes(total)} MB`);
  }

  // A download cut off part way (the connection dropped, the server went away) fails in the
  // stream's reads, not in the fetch.
  function CutOff(name, entry) {
    const megabytes = (n) => (n / 1048576).toFixed(1);
    const size = knownSizes && knownSizes[name] ? knownSizes[name].size : entry.total;
    const part = size ? ` after ${megabytes(entry.loaded)} of ${megabytes(size)} MB` : '';
    return new DownloadError(`${name} was cut off${part}: the connection dropped.`);
  }

  function Download(name) {
    if (!downloaded.has(name)) {
      downloaded.set(name, DownloadOnce(name).catch((error) => {
        downloaded.delete(name);
        throw error;
      }));
    }
    return downloaded.get(name);
  }

  async function DownloadOnce(name) {
    let response;
    try {
      response = await fetch(name);
    } catch {
      throw new DownloadError(`${name} could not be fetched: the connection seems to be down.`);
    }
    if (!response.ok) throw new DownloadError(`${name}: the server answered ${response.status}.`);
    // A compressed response's length counts the bytes sent, not those the stream gives.
    const compressed = !!response.headers.get('Content-Encoding');
    const entry = { loaded: 0, total: compressed ? 0 : Number(response.headers.get('Content-Length')) || 0 };
    downloads.set(name, entry);
    let bytes;
    try {
      bytes = response.body ? await ReadAll(response.body, entry) : new Uint8Array(await response.arrayBuffer());
    } catch {
      throw CutOff(name, entry);
    }
    entry.loaded = bytes.byteLength;
    ReportDownloads();
    return bytes.buffer;
  }

  async function ReadAll(body, entry) {
    const reader = body.getReader();
    const chunks = [];
    let length = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      length += value.byteLength;
      entry.loaded = length;
      ReportDownloads();
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.byteLength;
    }
    return bytes;
  }

  // The program's script, added once; one that failed is taken away, and a TRY AGAIN adds it
  // again (one still loading is waited for).
  let scriptLoading = null;
  function LoadScript(src) {
    if (scriptLoading) return scriptLoading;
    scriptLoading = new Promise((resolve, reject) => {
      const tag = document.createElement('script');
      tag.src = src;
      tag.onload = resolve;
      tag.onerror = () => {
        tag.remove();
        scriptLoading = null;
        reject(new DownloadError(`${src} could not be loaded.`));
      };
      document.head.appendChild(tag);
    });
    return scriptLoading;
  }

  // The development page's script: from this site or a data: URL only.
  async function FetchText(url) {
    const address = new URL(url, location.href);
    if (address.origin !== location.origin && address.protocol !== 'data:') {
      throw new DownloadError(`the script ${url} is not on this site.`);
    }
    let response;
    try {
      response = await fetch(url);
    } catch {
      throw new DownloadError(`the script ${url} could not be fetched.`);
    }
    if (!response.ok) throw new DownloadError(`the script ${url}: the server answered ${response.status}.`);
    return response.text();
  }

  // ---- The game's start. ----
  // The published page passes none: only the development page reads the URL.
  function GameArguments(hasScript) {
    if (!Dev) return [];
    const query = new URLSearchParams(location.search);
    const args = query.getAll('arg');
    if (hasScript) args.push('--script', ScriptPath);
    return args;
  }

  // Until the game sizes the canvas itself it draws at the page's size in device pixels.
  function SizeCanvas() {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
  }

  // The game's first frame is its splash, with its own title: the card goes at once rather
  // than fading over it, so one loading screen hands over to the other.
  function OnRunning() {
    SetState('running');
    ShowProgress(1, '');
    loading.hidden = true;
    canvas.focus();
    // Only now: the worker's first copy of the release then comes from the browser's HTTP cache
    // (revalidated), instead of downloading the game a second time beside the page's downloads.
    RegisterServiceWorker();
  }

  // The music comes as Opus beside the program (0.4 MB, against 2.7 MB as the WAV the game
  // loads): its download and decoding start with the program's downloads, and the program
  // writes the WAV before the game starts. Should this fail, the program fetches the WAV.
  function DecodeMusic() {
    if (typeof OfflineAudioContext === 'undefined') return undefined;
    // Decoded to the game's own format: mono at 44.1 kHz.
    const decoded = fetch('music/Music.opus').then((response) => {
      if (!response.ok) throw new Error(`music/Music.opus: HTTP ${response.status}`);
      return response.arrayBuffer();
    }).then((bytes) => new OfflineAudioContext(1, 1, 44100).decodeAudioData(bytes));
    decoded.catch(() => {});  // handled by the program, which fetches the WAV instead
    return decoded;
  }

  async function Start() {
    SetState('loading');
    FetchSizes();
    const music = DecodeMusic();
    const scriptUrl = Dev ? new URLSearchParams(location.search).get('script') : null;
    const [wasm, data, script] = await Promise.all([
      Download(Files.wasm),
      Download(Files.data),
      scriptUrl ? FetchText(scriptUrl) : Promise.resolve(null),
      LoadScript(Files.js),
    ]);
    if (typeof window.createWhirlix !== 'function') {
      throw new DownloadError(`${Files.js} does not define the game.`);
    }
    ShowProgress(0.95, 'Starting…');
    SizeCanvas();
    let aborted = false;
    const module = await window.createWhirlix({
      canvas,
      arguments: GameArguments(script !== null),
      wasmBinary: wasm,
      whirlixMusicAudio: music,
      // The packed assets, already downloaded above, are handed over instead of fetched again.
      getPreloadedPackage: (name) => (name.endsWith(Files.data) ? data : null),
      locateFile: (path) => path,
      setStatus: OnStatus,
      whirlixStorageProblem: OnStorageProblem,
      monitorRunDependencies: (left) => {
        if (left > 0) ShowProgress(0.95, 'Starting…');
      },
      preRun: [(m) => {
        if (script !== null) m.FS.writeFile(ScriptPath, script);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onAbort: (what) => {
        aborted = true;
        ShowProblem('Whirlix stopped', `Something went wrong inside the game (${what}). Reload to play again.`, true);
      },
    });
    window.whirlix = module;
    if (!aborted) requestAnimationFrame(OnRunning);
  }

  // ---- One tab at a time. ----
  // A second tab of the site says the game runs in another and waits; it starts once that tab is
  // closed. A browser without Web Locks (or a page not served securely) plays unguarded.
  function WithTheGame(start) {
    if (!navigator.locks || !navigator.locks.request) {
      console.warn('this browser cannot tell whether the game is open in another tab');
      start();
      return;
    }
    const hold = () => new Promise(() => {});  // the lock goes with the tab
    navigator.locks.request(GameLock, { ifAvailable: true }, (lock) => {
      if (lock) {
        start();
        return hold();
      }
      ShowProblem('Whirlix is already running',
                  'The game is open in another tab or window of this browser, which saves the same ' +
                  'progress. Play there, or close it: this tab starts the game then.', false, 'blocked');
      navigator.locks.request(GameLock, () => {
        HideProblem();
        start();
        return hold();
      });
      return undefined;
    }).catch((error) => {
      console.warn(`the game's lock failed (${error.message}); playing unguarded`);
      start();
    });
  }

  // ---- The phone's full screen and gestures. ----
  // A phone has no room for the browser's bars: the first touch asks for the full screen (a
  // page may ask only while handling a gesture). An installed game opens full screen already.
  function RequestFullscreenOnFirstTouch() {
    const standalone = matchMedia('(display-mode: fullscreen), (display-mode: standalone)').matches;
    const root = document.documentElement;
    if (standalone || !document.fullscreenEnabled || !root.requestFullscreen) return;
    const onTouch = (event) => {
      if (event.pointerType !== 'touch') return;
      window.removeEventListener('pointerup', onTouch, true);
      if (!document.fullscreenElement) root.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    };
    window.addEventListener('pointerup', onTouch, true);
  }

  function BlockBrowserGestures() {
    // No menu on a long press or a right click, no scrolling, no pinch zoom (Safari ignores
    // user-scalable=no and sends its own gesture events).
    const block = (event) => event.preventDefault();
    document.addEventListener('contextmenu', block);
    document.addEventListener('touchmove', block, { passive: false });
    document.addEventListener('gesturestart', block);
    document.addEventListener('dblclick', block);
  }

  // ---- The service worker: keeps the release so that the game starts offline next time. ----
  function RegisterServiceWorker() {
    const local = ['localhost', '127.0.0.1', '[::1]'].includes(location.hostname);
    if (!('serviceWorker' in navigator) || !(location.protocol === 'https:' || local)) return;
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn(`the game will not work offline: ${error.message}`);
    });
  }

  // ---- Start-up. ----
  function HasWebGl2() {
    try {
      return !!document.createElement('canvas').getContext('webgl2');
    } catch {
      return false;
    }
  }

  BlockBrowserGestures();
  if (!HasWebGl2()) {
    ShowProblem('WebGL 2 is missing',
                'Whirlix draws its 3D world with WebGL 2, which this browser does not offer ' +
                '(or has switched off). A current Chrome, Firefox, Safari or Edge plays it.',
                false);
    return;
  }
  RequestFullscreenOnFirstTouch();
  // A failed download's TRY AGAIN fetches what is missing again (what came stays); anything
  // else reloads the page.
  function StartOrSayWhy() {
    Start().catch((error) => {
      if (error instanceof DownloadError) {
        ShowProblem('Whirlix could not be loaded',
                    `Check the connection and try again. (${error.message})`, true);
        document.getElementById('retry').onclick = () => {
          HideProblem();
          StartOrSayWhy();
        };
      } else {
        ShowProblem('Whirlix could not start', `${error && error.message ? error.message : error}`, true);
      }
    });
  }

  WithTheGame(StartOrSayWhy);
})();
