/*
 * Forwards frame-loop control to Emscripten and data write-back to JavaScript.
 */
#include "engine/platform/web/WebLoop.h"

#include <emscripten/emscripten.h>

#include "engine/platform/web/WebBrowser.h"

namespace engine::web {

void RunOnAnimationFrames(void (*frame)(void*), void* data) {
  // 0 selects requestAnimationFrame; false returns here instead of unwinding the caller's stack.
  emscripten_set_main_loop_arg(frame, data, 0, false);
}

void StopAnimationFrames() {
  emscripten_cancel_main_loop();
}

void WriteDataBack() {
  whirlix_web_write_data();
}

}  // namespace engine::web
