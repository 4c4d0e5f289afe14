// The page side of the web platform, run before the game's own code (linked with --pre-js).
//
// Sections: the data folder (/data on IndexedDB, loaded before main, written back after saves);
// the addresses the game may open; the music (fetched as Opus and decoded by the browser, before
// main); sound after the first gesture; the back gesture.
//
// What a save means in a browser: the game writes its files into /data, which lives in memory,
// and every completed save (a folder sync in engine/storage/FileOps) starts a write of /data back
// to IndexedDB here at once. Writes never overlap: one asked for while another runs is made when
// that one ends, so the last state always reaches IndexedDB. Hiding the page starts one as well;
// leaving it (pagehide, beforeunload) has the game save its profile first, then starts one. `whirlix.flushData()` answers a promise that settles once everything saved
// so far is in IndexedDB (tests wait on it; `whirlix.dataWrites` counts the completed writes).
//
// When the stored data cannot be read, nothing is ever written back in this visit: a write-back
// makes IndexedDB match /data, deleting whatever is absent from it, and /data then holds the
// defaults, not the player's progress. `whirlix.dataUnreadable` keeps the reason. That, and a
// write-back still failing after its tries (a full storage among others), is told to the page
// through `Module.whirlixStorageProblem(kind, detail)`, kind "unreadable", "full" or
// "unwritable"; the page shows it to the player.

/* global Module, FS, IDBFS, addRunDependency, removeRunDependency, AL */

// ---- The data folder ----------------------------------------------------------------------
Module['whirlixDataFolder'] = '/data';
Module['dataWrites'] = 0;
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].unshift(function whirlixMountData() {
  var folder = Module['whirlixDataFolder'];
  try {
    FS.mkdir(folder);
  } catch (e) {
    // already there
  }
  whirlixWatchIdbfs();
  FS.mount(IDBFS, {}, folder);
  addRunDependency('whirlix-data');
  FS.syncfs(true, function (error) {
    if (error) {
      // The game then starts from defaults, as with a first visit, and this visit saves nothing.
      Module['dataUnreadable'] = whirlixErrorText(error);
      console.warn('[web] the saved data could not be read from IndexedDB: ' + Module['dataUnreadable']);
      whirlixStorageProblem('unreadable', Module['dataUnreadable']);
    }
    removeRunDependency('whirlix-data');
  });
});

// Emscripten's IDBFS reports an IndexedDB failure as `this.error` from arrow functions, which is
// not the request's error: a transaction that fails (a full storage aborts the write's) then
// never answers, and the writes stop for good; a database that does not open answers as if it
// had. Each transaction its reconciling makes is watched here for the failure itself, and an
// open that gives no database is made an error.
function whirlixWatchIdbfs() {
  if (IDBFS.whirlixWatched) return;
  IDBFS.whirlixWatched = true;
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function (name, callback) {
    getDB.call(IDBFS, name, function (error, db) {
      if (!error && !db) error = new Error('the IndexedDB database ' + name + ' could not be opened');
      callback(error, db);
    });
  };
  var reconcile = IDBFS.reconcile;
  IDBFS.reconcile = function (src, dst, callback) {
    var db = src.type === 'remote' ? src.db : dst.db;
    var answered = false;
    var answer = function (error) {
      if (answered) return;
      answered = true;
      callback(error);
    };
    var transaction = db.transaction;
    db.transaction = function () {
      var made = transaction.apply(db, arguments);
      made.addEventListener('error', function (event) {
        answer((event.target && event.target.error) || new Error('an IndexedDB request failed'));
      });
      made.addEventListener('abort', function () {
        answer(made.error || new Error('the IndexedDB transaction was aborted'));
      });
      return made;
    };
    try {
      reconcile.call(IDBFS, src, dst, answer);
    } finally {
      db.transaction = transaction;
    }
  };
}

function whirlixErrorText(error) {
  if (!error) return 'unknown error';
  if (error.name && error.message) return error.name + ': ' + error.message;
  return String(error.message || error.name || error);
}

function whirlixStorageProblem(kind, detail) {
  if (typeof Module['whirlixStorageProblem'] === 'function') Module['whirlixStorageProblem'](kind, detail);
}

function whirlixIsQuotaError(error) {
  return !!error && (error.name === 'QuotaExceededError' || /quota/i.test(String(error.message || error)));
}

// One write-back at a time; a request during one runs another after it. A write-back walks the
// folder first and reads the files later, so a file the game renames meanwhile fails it: it is
// tried again at once, a few times, before the failure is reported.
var whirlixWrite = { running: false, again: false, waiting: [], failures: 0 };
var whirlixWriteTries = 3;

Module['whirlixWriteData'] = function () {
  if (Module['dataUnreadable'] !== undefined) {
    // The stored data is kept as it is: every write asked for is answered as failed.
    var refused = whirlixWrite.waiting;
    whirlixWrite.waiting = [];
    refused.forEach(function (done) { done(false); });
    return;
  }
  if (whirlixWrite.running) {
    whirlixWrite.again = true;
    return;
  }
  whirlixWrite.running = true;
  var settled = whirlixWrite.waiting;
  whirlixWrite.waiting = [];
  FS.syncfs(false, function (error) {
    whirlixWrite.running = false;
    if (error && ++whirlixWrite.failures < whirlixWriteTries) {
      whirlixWrite.waiting = settled.concat(whirlixWrite.waiting);
      Module['whirlixWriteData']();
      return;
    }
    if (error) {
      var text = whirlixErrorText(error);
      console.warn('[web] the data folder could not be written to IndexedDB: ' + text);
      whirlixStorageProblem(whirlixIsQuotaError(error) ? 'full' : 'unwritable', text);
    } else {
      Module['dataWrites']++;
    }
    whirlixWrite.failures = 0;
    settled.forEach(function (done) { done(!error); });
    if (whirlixWrite.again || whirlixWrite.waiting.length) {
      whirlixWrite.again = false;
      Module['whirlixWriteData']();
    }
  });
};

// Settles with true once everything saved before the call is in IndexedDB (false: it failed).
Module['flushData'] = function () {
  return new Promise(function (resolve) {
    whirlixWrite.waiting.push(resolve);
    if (Module['dataUnreadable'] !== undefined) {
      Module['whirlixWriteData']();
      return;
    }
    if (whirlixWrite.running) {
      whirlixWrite.again = true;
    } else {
      Module['whirlixWriteData']();
    }
  });
};

// Leaving the page (closing the tab, going to another address, the browser discarding it) saves
// the profile first, as a pause or a quit does, so that the write to IndexedDB started at once
// carries what changed since the last save: a write started after the page is gone never ends.
// A hidden page also saves through the game's own pause (engine/platform/web/WebPlatform.cpp).
function whirlixSaveOnLeaving() {
  if (typeof FS === 'undefined') return;
  var save = Module['_whirlix_save_profile'];
  if (typeof save === 'function') {  // not before the program is in; it saves nothing before main
    try {
      save();  // its folder sync starts the write-back
    } catch (e) {
      console.warn('[web] the profile could not be saved on leaving: ' + e);
    }
  }
  Module['whirlixWriteData']();
}

if (typeof document !== 'undefined') {
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && typeof FS !== 'undefined') Module['whirlixWriteData']();
  });
  window.addEventListener('pagehide', whirlixSaveOnLeaving);
  window.addEventListener('beforeunload', whirlixSaveOnLeaving);
}

// A file of the site, as an ArrayBuffer; fails on an HTTP error too. library.js uses it as well.
Module['whirlixFetchBytes'] = function (path) {
  return fetch(path).then(function (response) {
    if (!response.ok) throw new Error(path + ': HTTP ' + response.status);
    return response.arrayBuffer();
  });
};

// ---- The addresses the game may open ------------------------------------------------------
// Whether the game may open `address` in a new tab: only an absolute http, https or mailto one.
// Anything else (javascript:, data:, blob:, file:, a relative path) could run or show something
// in the site's name. library.js's whirlix_web_open_url asks this before window.open.
Module['whirlixMayOpen'] = function (address) {
  var parsed;
  try {
    parsed = new URL(String(address));
  } catch (e) {
    return false;
  }
  return parsed.protocol === 'http:' || parsed.protocol === 'https:' || parsed.protocol === 'mailto:';
};

// ---- The music -----------------------------------------------------------------------------
// The game's music is 2.7 MB as the WAV it loads and 0.4 MB as Opus. The site keeps both in
// music/ rather than in the pack: the page fetches the Opus file and has the browser decode it,
// and this writes the WAV the game loads before main runs. A browser that cannot fetch or
// decode it gets the WAV itself. `whirlix.musicSource` says which it was ("opus", "wav" or "none").
var whirlixMusicFile = '/assets/Audio/Musics/Music.wav';

// 16-bit PCM WAV bytes of a decoded AudioBuffer, its channels interleaved.
function whirlixWavBytes(audio) {
  var channels = audio.numberOfChannels, frames = audio.length;
  var data = frames * channels * 2;
  var bytes = new DataView(new ArrayBuffer(44 + data));
  var text = function (at, value) {
    for (var i = 0; i < value.length; i++) bytes.setUint8(at + i, value.charCodeAt(i));
  };
  text(0, 'RIFF');
  bytes.setUint32(4, 36 + data, true);
  text(8, 'WAVEfmt ');
  bytes.setUint32(16, 16, true);
  bytes.setUint16(20, 1, true);
  bytes.setUint16(22, channels, true);
  bytes.setUint32(24, audio.sampleRate, true);
  bytes.setUint32(28, audio.sampleRate * channels * 2, true);
  bytes.setUint16(32, channels * 2, true);
  bytes.setUint16(34, 16, true);
  text(36, 'data');
  bytes.setUint32(40, data, true);
  var samples = [];
  for (var c = 0; c < channels; c++) samples.push(audio.getChannelData(c));
  var at = 44;
  for (var f = 0; f < frames; f++) {
    for (var k = 0; k < channels; k++) {
      var sample = Math.max(-1, Math.min(1, samples[k][f]));
      bytes.setInt16(at, Math.round(sample * 32767), true);
      at += 2;
    }
  }
  return new Uint8Array(bytes.buffer);
}

// The page starts the Opus file's download and decoding beside the program's own downloads
// (main.js) and hands over the decoding (`whirlixMusicAudio`, a promise of the AudioBuffer);
// main waits for it. Without one, or when it fails, the WAV itself is fetched.
var whirlixMusic = typeof fetch === 'undefined' ? null : (function () {
  var decoded = Module['whirlixMusicAudio'] || Promise.reject(new Error('no Opus decoding'));
  return decoded.then(function (audio) {
    return { source: 'opus', bytes: whirlixWavBytes(audio) };
  }).catch(function (error) {
    console.warn('[web] the music could not be decoded (' + error + '); fetching it whole');
    return Module['whirlixFetchBytes']('music/Music.wav').then(function (bytes) {
      return { source: 'wav', bytes: new Uint8Array(bytes) };
    });
  }).catch(function (error) {
    console.warn('[web] the game plays without its music: ' + error);
    return { source: 'none', bytes: null };
  });
})();

Module['preRun'].push(function whirlixWriteMusic() {
  if (!whirlixMusic) return;
  addRunDependency('whirlix-music');
  whirlixMusic.then(function (music) {
    if (music.bytes) {
      FS.mkdirTree(whirlixMusicFile.substring(0, whirlixMusicFile.lastIndexOf('/')));
      FS.writeFile(whirlixMusicFile, music.bytes);
    }
    Module['musicSource'] = music.source;
    removeRunDependency('whirlix-music');
  });
});

// ---- Sound after the first gesture --------------------------------------------------------
// Browsers start a Web Audio context only from a gesture that counts as one (a key, a click, a
// finger lifted: not a finger put down), and may suspend it again while the page is hidden.
// Every suspended context of the game's OpenAL is resumed on each such gesture.
if (typeof window !== 'undefined') {
  var whirlixResumeAudio = function () {
    if (typeof AL === 'undefined' || !AL.contexts) return;
    for (var id in AL.contexts) {
      var context = AL.contexts[id];
      if (context && context.audioCtx && context.audioCtx.state === 'suspended') {
        context.audioCtx.resume().catch(function () {});
      }
    }
  };
  ['keydown', 'mousedown', 'pointerup', 'touchend', 'click'].forEach(function (name) {
    window.addEventListener(name, whirlixResumeAudio, true);
  });
}

// ---- The back gesture ---------------------------------------------------------------------
// One history entry is pushed at start; the browser's back (a button, a swipe, a phone's back
// key) then pops it instead of leaving, counts as the game's back key, and the entry is pushed
// again for the next one. The game reads the count each frame.
Module['whirlixBackPresses'] = 0;
Module['whirlixWatchBack'] = function () {
  if (typeof history === 'undefined' || Module['whirlixWatchingBack']) return;
  Module['whirlixWatchingBack'] = true;
  history.pushState({ whirlix: true }, '');
  window.addEventListener('popstate', function () {
    if (Module['whirlixLeaving']) return;
    Module['whirlixBackPresses']++;
    history.pushState({ whirlix: true }, '');
  });
};
