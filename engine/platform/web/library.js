// The browser's side of the web platform's C calls (linked with --js-library); their C
// declarations are in engine/platform/web/WebBrowser.h. pre.js holds what runs before main.

mergeInto(LibraryManager.library, {
  // The canvas's id into `buffer` (`size` bytes), so that the C side can name it as "#id".
  whirlix_web_canvas_id: function (buffer, size) {
    var canvas = Module['canvas'];
    if (canvas && !canvas.id) canvas.id = 'canvas';
    stringToUTF8(canvas ? canvas.id : 'canvas', buffer, size);
  },

  // 1 where the page can be touched (a phone, a tablet, a touch screen).
  whirlix_web_touch_screen: function () {
    return typeof navigator !== 'undefined' && navigator.maxTouchPoints > 0 ? 1 : 0;
  },

  whirlix_web_device_pixel_ratio: function () {
    return (typeof window !== 'undefined' && window.devicePixelRatio) || 1;
  },

  // Starts writing /data back to IndexedDB (pre.js coalesces the writes).
  whirlix_web_write_data: function () {
    if (Module['whirlixWriteData']) Module['whirlixWriteData']();
  },

  whirlix_web_watch_back: function () {
    if (Module['whirlixWatchBack']) Module['whirlixWatchBack']();
  },

  // The back gestures since the last call.
  whirlix_web_take_back_presses: function () {
    var count = Module['whirlixBackPresses'] || 0;
    Module['whirlixBackPresses'] = 0;
    return count;
  },

  // Leaves the game's page the way the browser's back would: past the entry pushed at start.
  // With no page before it, nothing happens and the game plays on.
  whirlix_web_leave: function () {
    if (typeof history === 'undefined') return;
    Module['whirlixLeaving'] = true;
    history.go(-2);
    // Still here a moment later (there was no page to go back to): catch the back key again.
    setTimeout(function () { Module['whirlixLeaving'] = false; }, 1000);
  },

  whirlix_web_open_url: function (url) {
    var address = UTF8ToString(url);
    var opened = window.open(address, '_blank', 'noopener');
    if (!opened) console.warn('[web] the browser refused to open ' + address);
  },

  // 1 when the browser offers a clipboard to write to (the write itself finishes later).
  whirlix_web_copy_text: function (text) {
    var value = UTF8ToString(text);
    if (typeof navigator === 'undefined' || !navigator.clipboard || !navigator.clipboard.writeText) {
      return 0;
    }
    navigator.clipboard.writeText(value).catch(function (error) {
      console.warn('[web] the clipboard refused the text: ' + error);
    });
    return 1;
  },

  // Shares a PNG through the Web Share API where the browser can share files; otherwise
  // downloads it under `fileName` and puts `text` on the clipboard. The choice made is left in
  // Module.lastShare ("share", "download"), for the page's tests.
  whirlix_web_share_png: function (data, size, subject, text, fileName) {
    var bytes = HEAPU8.slice(data, data + size);
    var title = UTF8ToString(subject);
    var body = UTF8ToString(text);
    var name = UTF8ToString(fileName);
    var blob = new Blob([bytes], { type: 'image/png' });
    var file = null;
    try {
      file = new File([blob], name, { type: 'image/png' });
    } catch (e) {
      file = null;
    }
    var canShare = file && typeof navigator !== 'undefined' && navigator.share && navigator.canShare &&
                   navigator.canShare({ files: [file] });
    var download = function () {
      Module['lastShare'] = 'download';
      var link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(body).catch(function () {});
      }
    };
    if (!canShare) {
      download();
      return;
    }
    Module['lastShare'] = 'share';
    navigator.share({ files: [file], title: title, text: body }).catch(function (error) {
      // The player closing the share sheet is no failure; anything else falls back.
      if (error && error.name === 'AbortError') return;
      download();
    });
  },
});
