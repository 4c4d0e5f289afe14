/*
 * Every call but Use forwards to the one attached SettingsStore, which holds the entries; nothing
 * is cached here.
 */
#include "engine/storage/PlayerPrefs.h"

#include <stdexcept>

namespace engine {
namespace {

// Not owned: detach with Use(nullptr) before the store is destroyed, or later calls reach a
// dangling pointer.
SettingsStore* attached = nullptr;

SettingsStore& Attached() {
  if (!attached) {
    throw std::logic_error(
        "PlayerPrefs used while no settings store is attached (PlayerPrefs::Use)");
  }
  return *attached;
}

}  // namespace

void PlayerPrefs::Use(SettingsStore* store) {
  attached = store;
}

bool PlayerPrefs::HasKey(std::string_view key) {
  return Attached().HasKey(key);
}

std::string PlayerPrefs::GetString(std::string_view key, std::string_view fallback) {
  return Attached().GetString(key, fallback);
}

void PlayerPrefs::SetString(std::string_view key, std::string_view value) {
  Attached().SetString(key, value);
}

void PlayerPrefs::DeleteKey(std::string_view key) {
  Attached().DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
  Attached().DeleteAll();
}

// Waits for background saves first, so it may find nothing left to write.
SaveResult PlayerPrefs::Save() {
  return Attached().Save();
}

// No result comes back: a failed background write reaches the log at a later call, such as Save.
void PlayerPrefs::SaveInBackground() {
  Attached().SaveInBackground();
}

}  // namespace engine
