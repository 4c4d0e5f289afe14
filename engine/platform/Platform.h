#pragma once
// Platform: the seam between the frame loop and what runs it — a desktop window, a headless
// script, a phone. One implementation per folder (platform/headless, platform/sdl, ...).

#include <filesystem>
#include <string_view>

namespace engine {

class Engine;

class Platform {
 public:
  virtual ~Platform() = default;

  // First step of every frame: feed input (the per-frame flags are already cleared) and raise
  // pause, resume and quit through the engine.
  virtual void PollEvents(Engine& engine) = 0;
  // The duration to give the frame that is starting, in seconds (before the engine's cap).
  virtual float FrameDuration(Engine& engine) = 0;
  // Last step of every frame: show it, and wait out the rest of the frame when a frame rate
  // is set.
  virtual void EndFrame(Engine& /*engine*/) {}
  // Opens a web or mail address with the system's handler. Only what IsOpenableAddress allows;
  // an implementation refuses the rest itself too (with a log line), whoever calls it.
  virtual void OpenURL(std::string_view url) = 0;
  // Shows a file the game itself has just written (the shared photo) in the system's viewer,
  // where there is one. Never an address from a setting or a link: those go to OpenURL.
  virtual void ShowOwnFile(const std::filesystem::path& /*file*/) {}
  // Puts text on the system clipboard; answers false where there is none (headless runs).
  virtual bool SetClipboardText(std::string_view /*text*/) { return false; }
  // True when frames run on a fixed clock (headless runs), so they are reproducible.
  virtual bool FixedFrames() const = 0;
  // False while nothing of the game can be seen (a minimised or hidden window): frames then
  // draw nothing.
  virtual bool Visible() const { return true; }
};

// The only addresses the game hands to the system: http://, https:// and mailto: (any case),
// with no control characters. A file:, javascript:, intent: or custom scheme, or a bare path,
// would let a link run or open whatever the system maps it to.
bool IsOpenableAddress(std::string_view url);

}  // namespace engine
