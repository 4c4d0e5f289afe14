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

  // ---- the text field behind the on-screen keyboard ----
  // One <input> over the page, made at first use: a phone raises its own keyboard for it. It is
  // all but invisible (the game draws the text in its own label) and lets taps through to the
  // canvas. What the player does in it is queued in Module.whirlixFieldEvents, in order, for
  // the frame to take: {text} for the field's whole value after each input (a composition only
  // once it ends), {done} for Enter or the field losing the focus, {cancel} for Escape. The
  // platform's own blur (the game closing its keyboard) is quiet: it queues nothing.
  $whirlixField: function () {
    if (Module['whirlixField']) return Module['whirlixField'];
    var field = document.createElement('input');
    field.type = 'text';
    field.id = 'whirlix-keyboard';
    field.setAttribute('autocapitalize', 'off');
    field.setAttribute('autocomplete', 'off');
    field.setAttribute('spellcheck', 'false');
    field.setAttribute('enterkeyhint', 'done');
    field.setAttribute('inputmode', 'text');
    // The nickname's length (UserData::NickNameLength, in characters; the browser counts
    // UTF-16 units, so a name of emoji stops at half as many).
    field.maxLength = 10;
    // 16 px: a smaller font makes iOS zoom the page in on focus.
    field.style.cssText = 'position:fixed;z-index:10;width:12em;height:2em;margin:0;padding:0;' +
        'border:0;outline:none;font-size:16px;color:transparent;background:transparent;' +
        'caret-color:transparent;opacity:0;pointer-events:none;visibility:hidden;left:0;top:0';
    var events = Module['whirlixFieldEvents'] = [];
    var quiet = false;
    Module['whirlixFieldQuietBlur'] = function () {
      quiet = true;
      field.blur();
      quiet = false;
    };
    var composing = false;
    field.addEventListener('compositionstart', function () { composing = true; });
    field.addEventListener('compositionend', function () {
      composing = false;
      events.push({ text: field.value });
    });
    field.addEventListener('input', function (event) {
      if (!event.isComposing && !composing) events.push({ text: field.value });
    });
    field.addEventListener('keydown', function (event) {
      // Enter that confirms a composition belongs to the composition.
      if (event.isComposing || event.keyCode === 229) return;
      if (event.key === 'Enter') {
        event.preventDefault();
        events.push({ text: field.value }, { done: true });
      } else if (event.key === 'Escape' || event.key === 'Esc') {
        event.preventDefault();
        events.push({ cancel: true });
      }
    });
    field.addEventListener('blur', function () {
      if (!quiet) events.push({ text: field.value }, { done: true });
    });
    document.body.appendChild(field);
    Module['whirlixField'] = field;
    return field;
  },

  // Shows the field centred on (x, y) and focuses it.
  $whirlixFieldShow__deps: ['$whirlixFieldPlace'],
  $whirlixFieldShow: function (field, x, y) {
    field.style.visibility = 'visible';
    whirlixFieldPlace(field, x, y);
    field.focus({ preventScroll: true });
  },

  // Centres the field on (x, y), CSS pixels from the canvas's top left.
  $whirlixFieldPlace: function (field, x, y) {
    var canvas = Module['canvas'];
    var box = canvas ? canvas.getBoundingClientRect() : { left: 0, top: 0, width: 0, height: 0 };
    if (x < 0 || y < 0) {
      x = box.width / 2;
      y = box.height / 2;
    }
    field.style.left = (box.left + x - field.offsetWidth / 2) + 'px';
    field.style.top = (box.top + y - field.offsetHeight / 2) + 'px';
  },

  // In the player's tap on a control that opens the keyboard: shows and focuses the field, so
  // that the phone raises its keyboard (it does only inside a gesture). A field already focused
  // is focused again, for a keyboard the phone had put away.
  whirlix_web_field_focus__deps: ['$whirlixField', '$whirlixFieldShow'],
  whirlix_web_field_focus: function (x, y) {
    var field = whirlixField();
    if (document.activeElement === field) Module['whirlixFieldQuietBlur']();
    whirlixFieldShow(field, x, y);
  },

  // The game's keyboard opened with `text`: the field shows it, placed at (x, y) unless it is
  // already focused (a negative point: the canvas's centre), and takes the focus if it has not
  // got it (outside a gesture a phone may then show no keyboard; a desktop's keys reach it).
  whirlix_web_field_open__deps: ['$whirlixField', '$whirlixFieldShow'],
  whirlix_web_field_open: function (text, x, y) {
    var field = whirlixField();
    field.value = UTF8ToString(text);
    if (document.activeElement !== field) whirlixFieldShow(field, x, y);
  },

  // The game changed its keyboard's text itself: the field follows.
  whirlix_web_field_set__deps: ['$whirlixField'],
  whirlix_web_field_set: function (text) {
    whirlixField().value = UTF8ToString(text);
  },

  // The game's keyboard closed: the field loses the focus, quietly, hides and forgets the text
  // (the next tap's field is empty until the game's keyboard has opened with its own).
  whirlix_web_field_close: function () {
    var field = Module['whirlixField'];
    if (!field) return;
    if (document.activeElement === field) Module['whirlixFieldQuietBlur']();
    field.style.visibility = 'hidden';
    field.value = '';
    Module['whirlixFieldEvents'].length = 0;
  },

  // The player pressed somewhere else: the field loses the focus as a tap elsewhere on a page
  // would take it, which finishes. Queued here, as a page without the system's focus (another
  // window in front) changes the focus without firing blur.
  whirlix_web_field_blur: function () {
    var field = Module['whirlixField'];
    if (!field || document.activeElement !== field) return;
    Module['whirlixFieldEvents'].push({ text: field.value }, { done: true });
    Module['whirlixFieldQuietBlur']();
  },

  // 1 while the field has the focus: the player's keys then type into it.
  whirlix_web_field_focused: function () {
    var field = Module['whirlixField'];
    return field && document.activeElement === field ? 1 : 0;
  },

  // Takes the field's oldest queued event: 0 none, 1 text (its UTF-8 length is then answered
  // by whirlix_web_field_text_size and copied by whirlix_web_field_text), 2 done, 3 cancel.
  whirlix_web_field_take: function () {
    var events = Module['whirlixFieldEvents'];
    Module['whirlixFieldText'] = '';
    if (!events || !events.length) return 0;
    var event = events.shift();
    if (event.done) return 2;
    if (event.cancel) return 3;
    Module['whirlixFieldText'] = event.text;
    return 1;
  },
  whirlix_web_field_text_size: function () {
    return lengthBytesUTF8(Module['whirlixFieldText'] || '');
  },
  whirlix_web_field_text: function (buffer, size) {
    stringToUTF8(Module['whirlixFieldText'] || '', buffer, size);
  },

  whirlix_web_open_url: function (url) {
    var address = UTF8ToString(url);
    if (!Module['whirlixMayOpen'](address)) {
      console.warn('[web] the game does not open ' + address + ': only http, https and mailto addresses');
      return;
    }
    // Opened with an opener that is cut at once, not with 'noopener': that answers null even
    // when the tab opens, and a refused popup would then look like every other open.
    var opened = window.open(address, '_blank');
    if (opened) {
      opened.opener = null;
    } else {
      console.warn('[web] the browser refused to open ' + address);
    }
  },

  whirlix_web_fetch_font__deps: ['$FS'],
  whirlix_web_fetch_font: function (installedPath, siteName) {
    var installed = UTF8ToString(installedPath);
    var name = UTF8ToString(siteName);
    Module['whirlixFetchBytes']('fonts/' + encodeURIComponent(name)).then(function (bytes) {
      FS.mkdirTree(installed.substring(0, installed.lastIndexOf('/')));
      FS.writeFile(installed, new Uint8Array(bytes));
      Module['ccall']('whirlix_web_font_arrived', null, ['string'], [installed]);
    }).catch(function (error) {
      console.warn('[web] the font ' + name + ' could not be fetched: ' + error);
    });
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
