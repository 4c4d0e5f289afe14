#include "engine/platform/web/WebDevice.h"

#include <filesystem>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/web/WebBrowser.h"
#include "engine/storage/FileOps.h"

namespace engine {
namespace {

// The photo's size limit: a 512 x 512 PNG is well under a megabyte.
constexpr std::size_t MaxImageBytes = 16 << 20;

// A logged field, escaped as the desktop's share lines are.
constexpr auto Field = &DesktopDevice::LogField;

}  // namespace

void WebDevice::ShareText(std::string_view subject, std::string_view text) {
  Log::Info("share", "text share: " + Field("subject", subject) + " " + Field("text", text));
  if (engine.Platform() && engine.Platform()->SetClipboardText(text))
    Log::Info("share", "the text is on the clipboard");
}

void WebDevice::ShareImage(std::string_view subject, std::string_view text,
                           std::string_view absoluteName, std::string_view fileType) {
  Log::Info("share", "image share: " + Field("type", "image/" + std::string(fileType)) + " " +
                         Field("subject", subject) + " " + Field("text", text) + " " +
                         Field("file", absoluteName));
  const std::filesystem::path file(absoluteName);
  FileRead read = ReadRegularFile(file, MaxImageBytes);
  if (!read.Ok()) {
    Log::Warning("share", file.string() + ": " + read.reason + "; nothing is shared");
    return;
  }
  whirlix_web_share_png(reinterpret_cast<const unsigned char*>(read.bytes.data()),
                        read.bytes.size(), std::string(subject).c_str(), std::string(text).c_str(),
                        file.filename().string().c_str());
}

void WebDevice::ReturnToSystem() {
  // A page cannot close itself; going back past the game is what a phone's back does. The page
  // being hidden on the way out pauses the game, which saves the profile.
  Log::Info("web", "the back key on the first screen: leaving the page");
  whirlix_web_leave();
}

}  // namespace engine
