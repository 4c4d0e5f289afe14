#pragma once
// DeviceBridge: what the game asks of the device it runs on beyond drawing and input — the
// system's share sheet for now. It is an engine module, so one implementation serves the whole
// run: the desktop one by default (DesktopDevice), the Android one where the game runs there.

#include <string>
#include <string_view>

#include "engine/core/EngineModule.h"

namespace engine {

class DeviceBridge : public EngineModule {
 public:
  // The engine's bridge; the desktop one is added at the first call when none was added.
  static DeviceBridge& Of(Engine& engine);

  // A plain-text share ("text/plain"), started directly, without a chooser.
  virtual void ShareText(std::string_view subject, std::string_view text) = 0;
  // An image share ("image/" + fileType) of the file at `absoluteName`, through the system's
  // chooser titled "Share via".
  virtual void ShareImage(std::string_view subject, std::string_view text,
                          std::string_view absoluteName, std::string_view fileType) = 0;
};

// The file:// address of an absolute path, with every byte outside the unreserved characters
// and "/" percent-encoded ("/a b" gives "file:///a%20b").
std::string FileUri(std::string_view absolutePath);

}  // namespace engine
