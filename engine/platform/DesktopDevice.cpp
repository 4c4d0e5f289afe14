#include "engine/platform/DesktopDevice.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileOps.h"
#include "engine/storage/SettingsStore.h"

namespace engine {
namespace {

// Strict on purpose: uppercase digits, spaces or another length make the stored text invalid, and
// LoadOrMakeDeviceId then replaces it.
bool IsDeviceId(std::string_view text) {
  if (text.size() != DesktopDevice::DeviceIdDigits) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string NewDeviceId() {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string id;
  // Each byte gives two digits, high half first, so 8 random bytes make the 16 digits: 0xA7
  // becomes "a7".
  for (unsigned char byte : crypto::RandomBytes(DesktopDevice::DeviceIdDigits / 2)) {
    id += Hex[byte >> 4];
    id += Hex[byte & 15];
  }
  return id;
}

}  // namespace

std::string DesktopDevice::LogField(std::string_view name, std::string_view value) {
  std::string out(name);
  out += "=\"";
  for (char c : value) {
    // The backslash needs escaping as well: a value ending in one would otherwise turn the closing
    // quote into an escaped quote. The value a"b is logged as a\"b.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  out += '"';
  return out;
}

DeviceBridge& DeviceBridge::Of(Engine& engine) {
  if (auto* bridge = engine.GetModule<DeviceBridge>()) return *bridge;
#ifdef __ANDROID__
  // A desktop bridge on a phone would share nothing and quit on the back key.
  throw std::logic_error(
      "no device bridge: the Android entry adds the JNI one (JniDevice::Attach) before the "
      "first frame");
#endif
  // The engine takes ownership of the new bridge, and the reference returned is to the module it
  // holds.
  return static_cast<DeviceBridge&>(engine.AddModule(std::make_unique<DesktopDevice>(engine)));
}

std::string FileUri(std::string_view absolutePath) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The bytes must be unsigned: as a signed char, a byte above 127 would be negative and its
  // shifted value would index outside Hex. A UTF-8 "é" (C3 A9) comes out as "%C3%A9".
  for (unsigned char c : absolutePath) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += Hex[c >> 4];
      uri += Hex[c & 15];
    }
  }
  return uri;
}

void DesktopDevice::ShareText(std::string_view subject, std::string_view text) {
  Log::Info("share", "text intent: " + LogField("type", "text/plain") + " " +
                         LogField("action", ActionSend) + " " + LogField("subject", subject) +
                         " " + LogField("text", text));
  // The log line above is written even without a platform; the second one appears only when the
  // clipboard took the text.
  if (engine.Platform() && engine.Platform()->SetClipboardText(text)) {
    Log::Info("share", "the text is on the clipboard");
  }
}

void DesktopDevice::ShareImage(std::string_view subject, std::string_view text,
                               std::string_view absoluteName, std::string_view fileType) {
  std::string uri = FileUri(absoluteName);
  Log::Info("share", "image intent: " + LogField("type", "image/" + std::string(fileType)) + " " +
                         LogField("action", ActionSend) + " " + LogField("subject", subject) +
                         " " + LogField("text", text) + " " + LogField("stream", uri) + " " +
                         LogField("chooser", ChooserTitle));
  if (!engine.Platform()) return;
  if (engine.Platform()->SetClipboardText(text)) Log::Info("share", "the text is on the clipboard");
  // The photo the game has just written is shown in the system's viewer (headless platforms
  // show nothing); addresses from settings and links go through OpenURL's rules instead.
  engine.Platform()->ShowOwnFile(std::filesystem::path(absoluteName));
}

std::optional<std::string> DesktopDevice::UniqueDeviceId() {
  // Only a found id is remembered. After a failure `deviceId` stays empty, so the next call tries
  // again.
  if (deviceId) return deviceId;
  if (engine.DataDir().empty()) {
    Log::Warning("device", "no data folder to keep the device id in; there is none");
    return std::nullopt;
  }
  deviceId = LoadOrMakeDeviceId(engine.DataDir() / DeviceIdFile);
  return deviceId;
}

std::optional<std::string> DesktopDevice::LoadOrMakeDeviceId(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) {
    // Through the safe reader: a FIFO at the name is refused (and moved aside), not waited on.
    // An id is 17 bytes; anything much longer is not one.
    FileRead read = ReadRegularFile(file, 4096);
    std::string id = std::move(read.bytes);
    if (id.ends_with('\n')) id.pop_back();
    if (read.Ok() && IsDeviceId(id)) return id;
    // Another id from now on; the old file is kept for whoever wants to know what it held.
    const std::filesystem::path aside = KeepAsideName(file, std::chrono::system_clock::now());
    std::filesystem::rename(file, aside, error);
    Log::Warning("device", file.string() + " does not hold a device id (16 hexadecimal digits); " +
                               (error ? "it could not be moved aside (" + error.message() + ")"
                                      : "kept as " + aside.string()) +
                               ", and a new id is made");
  }
  std::string id = NewDeviceId();
  try {
    WriteFileAtomically(file, id + "\n");
  } catch (const std::exception& failure) {
    Log::Warning("device", std::string("the device id cannot be kept: ") + failure.what());
    return std::nullopt;
  }
  Log::Info("device", "a new device id is kept in " + file.string());
  return id;
}

void DesktopDevice::ReturnToSystem() {
  // A desktop game has no background to go to: the back key on the first screen quits.
  engine.Application().Quit();
}

}  // namespace engine
