#pragma once
// WebPlatform: the browser. The game draws on a canvas that fills the page, through a WebGL 2
// context; Emscripten's HTML5 events become the engine's input, pause and resume; the browser's
// animation frames run the frames (WebMain sets the loop up). docs/web-platform.md has what a
// player or tester sees.
//
//   - the canvas follows its CSS size times devicePixelRatio, upright or sideways;
//   - fingers, the mouse and the keyboard as the desktop's window gives them (key repeat
//     ignored, the page's own actions on the game's keys prevented);
//   - a hidden page pauses the game (no game time passes, the profile saves), a shown one
//     resumes it; a window losing the focus lets go of the keys held;
//   - Escape and the browser's back gesture are the back key;
//   - while the game's on-screen keyboard is open a text field of the page takes the typing,
//     focused inside the player's tap on the control that opens it, so that a phone raises its
//     own keyboard; Enter or the field losing the focus finishes, Escape cancels;
//   - frames last the real time between animation frames, or exactly 1/60 s with fixed frames
//     (--headless), when a script replays frame for frame as in a native headless run.

#include <memory>
#include <string_view>

#include "engine/platform/Platform.h"
#include "engine/platform/headless/Script.h"

namespace engine {

struct WebPlatformSettings {
  // Fixed 1/60 s frames (--headless): still drawn, with the script's input on top.
  bool fixedFrames = false;
  // Keeps the canvas's picture after it is shown (WebGL's preserveDrawingBuffer), for a
  // screenshot read after the frame that drew it; otherwise the browser may clear it.
  bool keepDrawingBuffer = false;
  // Input replayed on top of the player's, frame by frame (--script).
  ScriptCursor script;
};

class WebPlatform final : public Platform {
 public:
  // Finds the canvas, makes its WebGL 2 context current and listens to the page's events. With
  // no WebGL 2 the game runs without drawing (HasGl answers false; the page says why).
  explicit WebPlatform(WebPlatformSettings settings);
  ~WebPlatform() override;
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  // Whether the canvas has a current WebGL 2 context for the renderer.
  bool HasGl() const;

  void PollEvents(Engine& engine) override;
  float FrameDuration(Engine& engine) override;
  void OpenURL(std::string_view url) override;
  bool SetClipboardText(std::string_view text) override;
  bool FixedFrames() const override;
  bool Visible() const override;

  // The canvas's size in pixels, as the engine's screen.
  int Width() const;
  int Height() const;

  // What the page's event handlers share with the frame loop (WebPlatform.cpp).
  struct State;

 private:
  std::unique_ptr<State> state;
};

}  // namespace engine
