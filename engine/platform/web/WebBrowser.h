#pragma once
// The browser calls of the web platform, written in JavaScript in engine/platform/web/library.js
// (linked with --js-library). Only engine/platform/web/ includes this.

#include <cstddef>

extern "C" {
// The canvas's element id (without "#") into `buffer`.
void whirlix_web_canvas_id(char* buffer, int size);
double whirlix_web_device_pixel_ratio();
int whirlix_web_touch_screen();
// Starts writing the data folder back to IndexedDB; writes asked for while one runs are joined.
void whirlix_web_write_data();
// Pushes the history entry the back gesture pops; the count of back gestures since last asked.
void whirlix_web_watch_back();
int whirlix_web_take_back_presses();
// Leaves the page as the browser's back does, past the entry pushed at start.
void whirlix_web_leave();
void whirlix_web_open_url(const char* url);
// 1 when the browser has a clipboard to write to; the write completes later.
int whirlix_web_copy_text(const char* text);
// The Web Share API with the PNG as a file, or a download of it and `text` on the clipboard.
void whirlix_web_share_png(const unsigned char* data, std::size_t size, const char* subject,
                           const char* text, const char* fileName);
}
