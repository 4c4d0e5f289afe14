// controls.json on any file contents: loading the saved steering keys never throws, and what it
// keeps is a key list that parses, with no key on both sides.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "game/driving/SteeringKeys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "whirlix-fuzz-controls-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  engine::Log::Clear();
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    std::filesystem::remove_all(entry.path());
  {
    std::ofstream out(whirlix::SavedSteeringKeys::File(folder), std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto kept = whirlix::SavedSteeringKeys::Load(folder);
  for (const auto& [key, value] : kept) {
    std::string why;
    auto keys = whirlix::ParseKeyList(value, why);
    if (!keys || keys->empty()) std::abort();
  }
  if (!whirlix::CheckSteeringSides({}, kept).empty()) std::abort();
  return 0;
}
