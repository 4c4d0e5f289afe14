// window.json on any file contents: LoadWindowPlacement never throws, and what it answers is a
// placement the window can take (sizes from 1 to 16384, a position with both x and y or none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "whirlix-fuzz-window-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern) / "window.json";
  }();
  engine::Log::Clear();
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (auto placement = engine::LoadWindowPlacement(file)) {
    if (placement->width < 1 || placement->width > 16384 || placement->height < 1 ||
        placement->height > 16384 || placement->x.has_value() != placement->y.has_value())
      std::abort();
  }
  return 0;
}
