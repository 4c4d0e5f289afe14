#pragma once
// DesktopDevice: the device bridge of a desktop. A share logs the intent field by field (type,
// action, subject, text, stream, chooser), as the phone's share sheet would receive it, and
// then does what a desktop can: the text goes to the clipboard and an image opens in the
// desktop's own viewer (through the platform's URL opener: no shell is involved). Headless runs
// have neither, so there the log line is all.

#include "engine/platform/DeviceBridge.h"

namespace engine {

class DesktopDevice final : public DeviceBridge {
 public:
  explicit DesktopDevice(Engine& engine) : engine(engine) {}

  void ShareText(std::string_view subject, std::string_view text) override;
  void ShareImage(std::string_view subject, std::string_view text, std::string_view absoluteName,
                  std::string_view fileType) override;

  // The share action and chooser title the phone's share sheet is given.
  static constexpr std::string_view ActionSend = "android.intent.action.SEND";
  static constexpr std::string_view ChooserTitle = "Share via";

 private:
  Engine& engine;
};

}  // namespace engine
