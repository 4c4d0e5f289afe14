#pragma once
// WebDevice: the device bridge in a browser.
//
// An image share hands the photo to the browser: through the Web Share API as a PNG file where
// the browser can share files (a phone's share sheet), and otherwise as a download of the file
// (named as in the data folder, "Whirlix.png") with the text copied to the clipboard. A text
// share goes to the clipboard. Both log the intent as the desktop does.
//
// The device id is made and kept as on the desktop (DesktopDevice): 16 hexadecimal digits from
// the browser's random source (crypto.getRandomValues), in <data dir>/device-id, which lives in
// IndexedDB, so it stays the same for this browser and site. A browser is never a television.
// The back key on the game's first screen leaves the page as the browser's back would.

#include "engine/platform/DesktopDevice.h"
#include "engine/platform/DeviceBridge.h"

namespace engine {

class WebDevice final : public DeviceBridge {
 public:
  explicit WebDevice(Engine& engine) : engine(engine), desktop(engine) {}

  void ShareText(std::string_view subject, std::string_view text) override;
  void ShareImage(std::string_view subject, std::string_view text, std::string_view absoluteName,
                  std::string_view fileType) override;

  std::optional<std::string> UniqueDeviceId() override { return desktop.UniqueDeviceId(); }
  bool IsTelevision() override { return false; }
  void ReturnToSystem() override;

 private:
  Engine& engine;
  // Its id, kept the same way.
  DesktopDevice desktop;
};

}  // namespace engine
