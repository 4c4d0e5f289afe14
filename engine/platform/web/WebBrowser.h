#pragma once
// The browser calls of the web platform, written in JavaScript in engine/platform/web/library.js
// (linked with --js-library). Only engine/platform/web/ includes this.

#include <cstddef>

extern "C" {
// The canvas's element id (without "#") into `buffer`.
void whirlix_web_canvas_id(char* buffer, int size);
double whirlix_web_device_pixel_ratio();
int whirlix_web_touch_screen();
// The page's safe-area insets over the canvas in CSS pixels (top, right, bottom, left) into
// `out`; 1 when they changed since the last call.
int whirlix_web_safe_insets(double* out);
// Starts writing the data folder back to IndexedDB; writes asked for while one runs are joined.
void whirlix_web_write_data();
// Pushes the history entry the back gesture pops; the count of back gestures since last asked.
void whirlix_web_watch_back();
int whirlix_web_take_back_presses();
// Leaves the page as the browser's back does, past the entry pushed at start.
void whirlix_web_leave();
void whirlix_web_open_url(const char* url);
// Fetches fonts/<siteName> from the site, writes it at `installedPath` and then calls
// whirlix_web_font_arrived(installedPath) (WebFonts.cpp).
void whirlix_web_fetch_font(const char* installedPath, const char* siteName);

// The text field behind the on-screen keyboard (library.js). Points are CSS pixels from the
// canvas's top left; a negative one is its centre.
// Shows and focuses it inside the player's tap, so that a phone raises its keyboard.
void whirlix_web_field_focus(double x, double y);
// The game's keyboard opened with `text`; the field shows it and takes the focus if it has not.
void whirlix_web_field_open(const char* text, double x, double y);
// The game's keyboard text changed other than through the field.
void whirlix_web_field_set(const char* text);
// The game's keyboard closed: the field hides, losing the focus without queueing anything.
void whirlix_web_field_close();
// A press elsewhere: the field loses the focus, which finishes the keyboard.
void whirlix_web_field_blur();
int whirlix_web_field_focused();
// The field's oldest queued event: 0 none, 1 text (size and copy below), 2 done, 3 cancel.
int whirlix_web_field_take();
int whirlix_web_field_text_size();
void whirlix_web_field_text(char* buffer, int size);
// 1 when the browser has a clipboard to write to; the write completes later.
int whirlix_web_copy_text(const char* text);
// The Web Share API with the PNG as a file, or a download of it and `text` on the clipboard.
void whirlix_web_share_png(const unsigned char* data, std::size_t size, const char* subject,
                           const char* text, const char* fileName);
}
