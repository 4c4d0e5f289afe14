#include "engine/platform/DesktopDevice.h"

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace engine {
namespace {

// A field of a logged intent: name="value", with quotes and backslashes in the value escaped so
// that a subject or text cannot forge another field.
std::string FieldText(std::string_view name, std::string_view value) {
  std::string out(name);
  out += "=\"";
  for (char c : value) {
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

}  // namespace

DeviceBridge& DeviceBridge::Of(Engine& engine) {
  if (auto* bridge = engine.GetModule<DeviceBridge>()) return *bridge;
  return static_cast<DeviceBridge&>(engine.AddModule(std::make_unique<DesktopDevice>(engine)));
}

std::string FileUri(std::string_view absolutePath) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string uri = "file://";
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
  Log::Info("share", "text intent: " + FieldText("type", "text/plain") + " " +
                         FieldText("action", ActionSend) + " " + FieldText("subject", subject) +
                         " " + FieldText("text", text));
  if (engine.Platform() && engine.Platform()->SetClipboardText(text)) {
    Log::Info("share", "the text is on the clipboard");
  }
}

void DesktopDevice::ShareImage(std::string_view subject, std::string_view text,
                               std::string_view absoluteName, std::string_view fileType) {
  std::string uri = FileUri(absoluteName);
  Log::Info("share", "image intent: " + FieldText("type", "image/" + std::string(fileType)) + " " +
                         FieldText("action", ActionSend) + " " + FieldText("subject", subject) +
                         " " + FieldText("text", text) + " " + FieldText("stream", uri) + " " +
                         FieldText("chooser", ChooserTitle));
  if (!engine.Platform()) return;
  if (engine.Platform()->SetClipboardText(text)) Log::Info("share", "the text is on the clipboard");
  // Headless platforms open nothing; a desktop shows the photo in its viewer.
  engine.Platform()->OpenURL(uri);
}

}  // namespace engine
