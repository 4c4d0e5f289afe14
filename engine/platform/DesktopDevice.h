#pragma once
// DesktopDevice: the device bridge of a desktop.
//
// A share logs the intent field by field (type, action, subject, text, stream, chooser), as the
// phone's share sheet would receive it, and then does what a desktop can: the text goes to the
// clipboard and an image opens in the desktop's own viewer (through the platform's URL opener: no
// shell is involved). Headless runs have neither, so there the log line is all.
//
// The device id is the app's own: 16 lowercase hexadecimal digits from the kernel's random
// source, made at the first ask and kept in <data dir>/device-id, so it stays the same from run
// to run for that data folder. A desktop is never a television, and the back key on the first
// screen quits the game.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/DeviceBridge.h"

namespace engine {

class DesktopDevice final : public DeviceBridge {
 public:
  explicit DesktopDevice(Engine& engine) : engine(engine) {}

  void ShareText(std::string_view subject, std::string_view text) override;
  void ShareImage(std::string_view subject, std::string_view text, std::string_view absoluteName,
                  std::string_view fileType) override;

  std::optional<std::string> UniqueDeviceId() override;
  bool IsTelevision() override { return false; }
  void ReturnToSystem() override;

  // The share action and chooser title the phone's share sheet is given.
  static constexpr std::string_view ActionSend = "android.intent.action.SEND";
  static constexpr std::string_view ChooserTitle = "Share via";
  // The file in the data folder that keeps the device id.
  static constexpr std::string_view DeviceIdFile = "device-id";
  static constexpr std::size_t DeviceIdDigits = 16;

  // A field of a logged share: name="value", with quotes, backslashes and line breaks in the
  // value escaped so that a subject or text cannot forge another field.
  static std::string LogField(std::string_view name, std::string_view value);

 private:
  // The id kept in the file, or a new one written there; none (logged) when neither works.
  std::optional<std::string> LoadOrMakeDeviceId(const std::filesystem::path& file);

  Engine& engine;
  std::optional<std::string> deviceId;
};

}  // namespace engine
