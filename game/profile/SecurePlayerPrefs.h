#pragma once
// The player's profile values, encrypted, in the game-wide stored settings (engine::PlayerPrefs).
// docs/prefs-format.md describes the stored entries. Each value is kept as text:
//   int     decimal, '-' for negatives; read back with surrounding white space and a '+' or '-'
//           sign allowed, within the 32-bit range
//   float   the shortest text that reads back to the same float ("0.1", "1e+10", "-0",
//           "Infinity", "-Infinity", "NaN"); read back with white space, a sign, a decimal
//           point, an exponent and ',' group separators (ignored) in the integer part allowed
//   bool    "True" / "False"; read back in any letter case, surrounding white space ignored
//   string  itself, with each ill-formed UTF-8 sequence replaced by U+FFFD (an entry that is not
//           UTF-8 would not read back)
// Reading an entry that does not convert throws PrefsConversionError. Passwords and values are
// never logged.

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/storage/SettingsStore.h"

namespace whirlix {

// A stored entry is present but its text is not a value of the type asked for (the wrong
// password, a damaged entry, or one written as another type). The message names the logical
// key, never the text or the password.
class PrefsConversionError : public std::runtime_error {
 public:
  PrefsConversionError(std::string key, std::string_view type);
  const std::string& Key() const { return key_; }

 private:
  std::string key_;
};

class SecurePlayerPrefs {
 public:
  SecurePlayerPrefs() = delete;

  // Writes throw std::invalid_argument for an empty password.
  static void SetInt(std::string_view key, int value, std::string_view password);
  static void SetFloat(std::string_view key, float value, std::string_view password);
  static void SetBool(std::string_view key, bool value, std::string_view password);
  static void SetBool(std::string_view key, const char* value, std::string_view password) = delete;
  static void SetString(std::string_view key, std::string_view value, std::string_view password);

  // Missing entries read as -1, -1.0f, false (with a warning in the log) and "".
  static int GetInt(std::string_view key, std::string_view password);
  static float GetFloat(std::string_view key, std::string_view password);
  static bool GetBool(std::string_view key, std::string_view password);
  static std::string GetString(std::string_view key, std::string_view password);

  // `defaultValue` when the entry is missing (no warning), else as the two-argument reads.
  static int GetInt(std::string_view key, int defaultValue, std::string_view password);
  static float GetFloat(std::string_view key, float defaultValue, std::string_view password);
  static bool GetBool(std::string_view key, bool defaultValue, std::string_view password);
  static bool GetBool(std::string_view key, const char* defaultValue,
                      std::string_view password) = delete;
  static std::string GetString(std::string_view key, std::string_view defaultValue,
                               std::string_view password);

  // Like the string read with a default, but tells a present entry that does not decrypt
  // apart from one that holds the empty text: false (and `text` empty) for the former.
  static bool TryGetString(std::string_view key, std::string_view defaultValue,
                           std::string_view password, std::string& text);

  static bool HasKey(std::string_view key);

  // While one lives, reads (HasKey and every Get) look in `entries` (stored keys and values, as
  // in the settings file: another copy of the profile, such as the backup) instead of the
  // game-wide settings; writes still go to the settings. One at a time, on the main thread.
  class ReadingFrom {
   public:
    explicit ReadingFrom(const std::map<std::string, std::string, std::less<>>& entries);
    ~ReadingFrom();
    ReadingFrom(const ReadingFrom&) = delete;
    ReadingFrom& operator=(const ReadingFrom&) = delete;
  };
  // Writes the settings file when something changed (engine::PlayerPrefs::Save).
  static engine::SaveResult Save();
  // The same with the disk work on the store's writer (engine::PlayerPrefs::SaveInBackground).
  static void SaveInBackground();

 private:
  // The stored key: MD5 of the key's UTF-8 bytes as 32 uppercase hex digits.
  static std::string GenerateMD5(std::string_view text);
  static void Write(std::string_view key, std::string_view text, std::string_view password);
  // The decrypted text of a present entry; "" when it does not decrypt.
  static std::string Read(std::string_view key, std::string_view password);
  // The stored value under the stored key `storedKey`, from the settings or a ReadingFrom's
  // entries; "" when there is none.
  static std::string Stored(const std::string& storedKey);
};

}  // namespace whirlix
