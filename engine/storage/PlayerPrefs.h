#pragma once
// The game-wide stored settings: one SettingsStore, attached by the engine at start-up, reached
// from anywhere through these static calls. Keys and values are UTF-8 text as in SettingsStore.
//
// Like the store itself this is not thread-safe: the main thread attaches, reads and writes.

#include <string>
#include <string_view>

#include "engine/storage/SettingsStore.h"

namespace engine {

class PlayerPrefs {
 public:
  PlayerPrefs() = delete;

  // Attaches the store every other call works on (the caller keeps owning it); null detaches.
  // Every other call throws std::logic_error while nothing is attached.
  static void Use(SettingsStore* store);

  static bool HasKey(std::string_view key);
  // The entry's text, or `fallback` when there is no such entry.
  static std::string GetString(std::string_view key, std::string_view fallback = "");
  static void SetString(std::string_view key, std::string_view value);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // SettingsStore::Save on the attached store: writes only when something changed.
  static SaveResult Save();
  // SettingsStore::SaveInBackground: the disk work off the caller's thread.
  static void SaveInBackground();
};

}  // namespace engine
