#pragma once
// SdlPlatform: the desktop window. It opens a resizable, high-DPI aware window through SDL2 and
// turns its events into the engine's input, pause, resume and quit; docs/window.md has the
// details a player or tester sees. Nothing is drawn here: the renderer draws into the window.
//
//   WindowPlacement       where the window was and how big, as <data dir>/window.json keeps it
//   Load/SaveWindowPlacement
//   SdlPlatform           the platform; its Push* calls put real SDL events on SDL's queue, so
//                         tests can drive PollEvents without a person at the keyboard

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "engine/math/Vector2.h"
#include "engine/platform/Platform.h"

namespace engine {

struct WindowPlacement {
  // Window points of the top-left corner; unset lets the system place the window.
  std::optional<int> x, y;
  int width = 1280, height = 720;  // window points, when not fullscreen
  bool fullscreen = false;

  bool operator==(const WindowPlacement&) const = default;
};

// A rectangle of the desktop, in window points.
struct DisplayArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// `placement` as it can be shown on `displays` (the first is the primary one): a window that
// shows too little of itself on every display (its title bar off screen, or a display that is
// gone) is centred on the primary display, and a window larger than the display it lands on
// is shrunk to fit. With no display known, the placement stays as it is.
WindowPlacement FitOnDisplays(WindowPlacement placement, const std::vector<DisplayArea>& displays);

// Reads the file; a missing file answers nothing quietly, a bad one answers nothing and logs a
// warning that names the file and the fault.
std::optional<WindowPlacement> LoadWindowPlacement(const std::filesystem::path& file);
// Writes the file whole (through a temporary file and a rename); false, logged, on failure.
bool SaveWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement);

struct SdlPlatformSettings {
  int width = 1280, height = 720;  // window points
  bool fullscreen = false;         // desktop fullscreen
  bool sizeGiven = false;          // the size was asked for (--window): it wins over window.json
  // Where window.json is kept; empty: the placement is neither read nor written.
  std::filesystem::path dataDir;
  // A PNG the window shows as its icon; empty or unreadable: the system's default icon.
  std::filesystem::path iconFile;
};

class SdlPlatform final : public Platform {
 public:
  // Starts SDL's video and opens the window. Throws std::runtime_error, with SDL's reason,
  // when either fails. A remembered placement (window.json) wins over the default size;
  // `fullscreen` from the settings always wins.
  explicit SdlPlatform(SdlPlatformSettings settings);
  ~SdlPlatform() override;
  // Whether the window has a current OpenGL 3.3 core context for the renderer.
  bool HasGl() const;
  SdlPlatform(const SdlPlatform&) = delete;
  SdlPlatform& operator=(const SdlPlatform&) = delete;

  void PollEvents(Engine& engine) override;
  float FrameDuration(Engine& engine) override;
  void EndFrame(Engine& engine) override;
  void OpenURL(std::string_view url) override;
  void ShowOwnFile(const std::filesystem::path& file) override;
  bool SetClipboardText(std::string_view text) override;
  // What the clipboard holds now (empty when it holds no text).
  std::string ClipboardText() const;
  bool FixedFrames() const override { return false; }
  bool Visible() const override;

  bool Fullscreen() const;
  void SetFullscreen(bool fullscreen);
  // The window's size and position as window.json would store them now.
  WindowPlacement Placement() const;
  std::filesystem::path PlacementFile() const;
  // The window's size in drawable pixels (larger than its points on a high-DPI display).
  int DrawableWidth() const;
  int DrawableHeight() const;

  // ---- real SDL events on SDL's queue, handled by the next PollEvents ------------------------
  // `keyName` is SDL's name of the key ("Left", "Escape", "Return", "Space", "A", "F11").
  void PushKey(std::string_view keyName, bool down) const;
  // Left button; `windowPoints` from the top left of the window.
  void PushMouseButton(Vector2 windowPoints, bool down) const;
  void PushMouseMotion(Vector2 windowPoints) const;
  // `normalised` 0..1 across the window; `phase` is "down", "motion" or "up".
  void PushFinger(std::int64_t finger, Vector2 normalised, std::string_view phase) const;
  void PushTextInput(std::string_view text) const;
  // "focus-lost", "focus-gained", "minimized", "restored", "close" or "resized".
  void PushWindowEvent(std::string_view what, int data1 = 0, int data2 = 0) const;
  void PushQuit() const;
  // A virtual gamepad SDL treats as a real one: attached (raising the hot-plug event), its
  // buttons ("south", "east", "start", "dpad-left", "dpad-right") and its left stick's x
  // (-1 to 1) set, and detached again.
  void AttachTestGamepad();
  void SetTestGamepadButton(std::string_view button, bool down);
  void SetTestGamepadStick(float x);
  void DetachTestGamepad();

 private:
  struct State;
  std::unique_ptr<State> state;
};

}  // namespace engine
