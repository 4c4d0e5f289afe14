// The settings file loader on any file contents: Load never throws; whatever it keeps is valid
// UTF-8, and a Save after it writes a file that loads back to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

namespace {

const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "whirlix-fuzz-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Log::Clear();
  const std::filesystem::path& folder = Folder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
  std::filesystem::path file = folder / "prefs.json";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  engine::SettingsStore store(file);
  store.Load();
  for (const auto& [key, value] : store.Entries()) {
    if (engine::ReplaceInvalidUtf8(key) != key || engine::ReplaceInvalidUtf8(value) != value) {
      __builtin_trap();
    }
  }
  store.SetString("fuzz", "written");
  if (!store.Save().ok) __builtin_trap();
  engine::SettingsStore again(file);
  if (again.Load().source != engine::LoadSource::Main) __builtin_trap();
  if (again.Entries() != store.Entries()) __builtin_trap();
  return 0;
}
