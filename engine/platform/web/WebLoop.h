#pragma once
// What the browser's program (game/web/WebMain.cpp) asks of the browser beyond the platform:
// running a function on each animation frame, and writing the data folder back to IndexedDB.

// Keeps a C function in the program for the page to call (ccall), as Emscripten's keep-alive
// attribute does.
#define WHIRLIX_WEB_EXPORT __attribute__((used))

namespace engine::web {

// `frame(data)` on each of the browser's animation frames, from now on; returns at once.
void RunOnAnimationFrames(void (*frame)(void*), void* data);
void StopAnimationFrames();
// Starts writing the data folder back to IndexedDB (writes asked for while one runs are joined).
void WriteDataBack();

}  // namespace engine::web
