// The profile's stored-entry decoder on any input. The first byte picks what the rest is:
//   even  a stored entry's text as the settings file holds it (Base64 of IV and DES blocks),
//         read back as each type
//   odd   a value's decrypted text (written encrypted first), read back as each type, which
//         exercises the int, float and bool readers
// A read answers a value or throws PrefsConversionError; nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/storage/SettingsStore.h"
#include "game/profile/DESEncryption.h"
#include "game/profile/SecurePlayerPrefs.h"

namespace {

constexpr std::string_view Password = "fuzz-password";
constexpr std::string_view Key = "Fuzz.Entry";

template <typename Read>
void ReadAs(Read read) {
  try {
    read();
  } catch (const whirlix::PrefsConversionError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  engine::Log::Clear();
  // Never saved: the file name only has to exist as a path.
  static engine::SettingsStore store(std::filesystem::temp_directory_path() /
                                     "whirlix-fuzz-never-written.json");
  engine::PlayerPrefs::Use(&store);
  store.DeleteAll();
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  whirlix::SecurePlayerPrefs::SetString(Key, "x", Password);
  if (store.Entries().size() != 1) std::abort();
  std::string storedKey = store.Entries().begin()->first;
  if ((data[0] & 1) == 0) {
    store.SetString(storedKey, rest);
    std::string plain;
    whirlix::DESEncryption().TryDecrypt(rest, Password, plain);
  } else {
    // Values are UTF-8 text; what is written reads back unchanged.
    std::string value = engine::ReplaceInvalidUtf8(rest);
    whirlix::SecurePlayerPrefs::SetString(Key, value, Password);
    if (whirlix::SecurePlayerPrefs::GetString(Key, Password) != value) __builtin_trap();
  }
  ReadAs([] { (void)whirlix::SecurePlayerPrefs::GetInt(Key, Password); });
  ReadAs([] { (void)whirlix::SecurePlayerPrefs::GetFloat(Key, Password); });
  ReadAs([] { (void)whirlix::SecurePlayerPrefs::GetBool(Key, Password); });
  std::string text;
  (void)whirlix::SecurePlayerPrefs::TryGetString(Key, "", Password, text);
  engine::PlayerPrefs::Use(nullptr);
  return 0;
}
