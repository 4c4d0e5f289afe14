#pragma once
// DeviceBridge: what the game asks of the device it runs on beyond drawing and input — the
// system's share sheet, who and what the device is, and where the back key leaves the game. It
// is an engine module, so one implementation serves the whole run: the desktop one by default
// (DesktopDevice), the Android one (JniDevice, engine/platform/jni/) where the app's native
// glue adds it before the game starts.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/EngineModule.h"

namespace engine {

class DeviceBridge : public EngineModule {
 public:
  // The engine's bridge; the desktop one is added at the first call when none was added.
  static DeviceBridge& Of(Engine& engine);

  // ---- sharing ---------------------------------------------------------------------------
  // A plain-text share ("text/plain"), started directly, without a chooser.
  virtual void ShareText(std::string_view subject, std::string_view text) = 0;
  // An image share ("image/" + fileType) of the file at `absoluteName`, through the system's
  // chooser titled "Share via".
  virtual void ShareImage(std::string_view subject, std::string_view text,
                          std::string_view absoluteName, std::string_view fileType) = 0;

  // ---- the device ------------------------------------------------------------------------
  // An identifier that stays the same for this device (and app) from run to run; none when it
  // cannot be had, which is logged. Never throws.
  virtual std::optional<std::string> UniqueDeviceId() = 0;
  // Whether the device is a television (its UI mode is the television one).
  virtual bool IsTelevision() = 0;
  // The game's platform number. Every device answers 1: no caller gives other numbers a meaning.
  virtual int PlatformId() { return 1; }

  // ---- leaving ---------------------------------------------------------------------------
  // The back key on the game's first screen: Android sends the game to the background with its
  // state kept (the activity's moveTaskToBack(true)); a desktop has no such place and quits.
  // A failure is logged, never thrown: a key press must not end the game.
  virtual void ReturnToSystem() = 0;
};

// The file:// address of an absolute path, with every byte outside the unreserved characters
// and "/" percent-encoded ("/a b" gives "file:///a%20b").
std::string FileUri(std::string_view absolutePath);

}  // namespace engine
