#pragma once
// Asking the display about its window manager. SDL asks the window manager for fullscreen; on an
// X server without one nobody answers, SDL believes the window has the display's size and the
// game would draw a picture larger than the window, so the platform covers the display with the
// window itself instead. Kept apart from SdlPlatform.cpp because Xlib's macros (None, Status ...)
// clash with the engine's names.

struct SDL_Window;

namespace engine {

// Whether a window manager looks after `window`; true on every system but an X server without one.
bool WindowManagerRuns(SDL_Window* window);

}  // namespace engine
