#include "engine/platform/web/WebFonts.h"

#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/web/WebBrowser.h"
#include "engine/platform/web/WebLoop.h"

// The fonts the site keeps in fonts/, by their installed paths, separated by ':' (cmake/Web.cmake).
#ifndef WHIRLIX_WEB_FETCHED_FONTS
#define WHIRLIX_WEB_FETCHED_FONTS ""
#endif

namespace engine::web {
namespace {

std::function<void(const std::filesystem::path&)>& Arrived() {
  static std::function<void(const std::filesystem::path&)> arrived;
  return arrived;
}

}  // namespace

void FetchFallbackFonts(std::function<void(const std::filesystem::path&)> arrived) {
  Arrived() = std::move(arrived);
  std::string_view fonts = WHIRLIX_WEB_FETCHED_FONTS;
  while (!fonts.empty()) {
    const std::size_t end = fonts.find(':');
    const std::filesystem::path installed(std::string(fonts.substr(0, end)));
    fonts = end == std::string_view::npos ? std::string_view() : fonts.substr(end + 1);
    if (installed.empty()) continue;
    whirlix_web_fetch_font(installed.c_str(), installed.filename().c_str());
  }
}

}  // namespace engine::web

// library.js calls this once a fetched font is written.
extern "C" WHIRLIX_WEB_EXPORT void whirlix_web_font_arrived(const char* installed) {
  if (engine::web::Arrived()) engine::web::Arrived()(installed);
}
