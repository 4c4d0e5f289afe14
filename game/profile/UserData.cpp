#include "game/profile/UserData.h"

#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/SecurePlayerPrefs.h"
#include "game/util/Text.h"

namespace whirlix {
namespace {

using Entries = std::map<std::string, std::string, std::less<>>;

// The backup of the settings, read the first time an entry of the loaded file cannot be read.
class Recovery {
 public:
  explicit Recovery(engine::SettingsStore* store) : store(store) {}

  const Entries* Backup() {
    if (!tried && store) backup = store->ReadBackup();
    tried = true;
    return backup ? &*backup : nullptr;
  }
  std::vector<std::string> unreadable;

 private:
  engine::SettingsStore* store;
  bool tried = false;
  std::optional<Entries> backup;
};

// The value `read` answers, or nothing when the entry is present but does not read.
template <class Read>
auto Attempt(Read read) -> std::optional<decltype(read())> {
  try {
    return read();
  } catch (const PrefsConversionError&) {
    return std::nullopt;
  }
}

// A present entry that cannot be read takes the backup's value when the backup reads it, else
// its default; the log names the entry, never its value or password.
template <class T, class Read>
T ReadRecovering(const std::string& key, T fallback, Recovery& recovery, Read read) {
  if (std::optional<T> value = Attempt(read)) return *value;
  recovery.unreadable.push_back(key);
  if (const Entries* backup = recovery.Backup()) {
    SecurePlayerPrefs::ReadingFrom fromBackup(*backup);
    if (SecurePlayerPrefs::HasKey(key)) {
      if (std::optional<T> value = Attempt(read)) {
        engine::Log::Warning("profile", "entry \"" + key + "\" cannot be read; using the backup's");
        return *value;
      }
    }
  }
  engine::Log::Warning("profile", "entry \"" + key + "\" cannot be read; using its default");
  return fallback;
}

int ReadInt(const std::string& key, int fallback, const std::string& password, Recovery& recovery) {
  return ReadRecovering(key, fallback, recovery,
                        [&] { return SecurePlayerPrefs::GetInt(key, fallback, password); });
}

bool ReadBool(const std::string& key, bool fallback, const std::string& password,
              Recovery& recovery) {
  return ReadRecovering(key, fallback, recovery,
                        [&] { return SecurePlayerPrefs::GetBool(key, fallback, password); });
}

std::string ReadString(const std::string& key, const std::string& password, Recovery& recovery) {
  return ReadRecovering(key, std::string(), recovery, [&] {
    std::string text;
    if (!SecurePlayerPrefs::TryGetString(key, "", password, text))
      throw PrefsConversionError(key, "a string");
    return text;
  });
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// a + b, held at the ends of an int: a counter at its top stays there.
int SaturatingAdd(int a, int b) {
  int sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs both numbers to have the same sign, so the sign of b tells which end was
  // passed: the largest int plus 1 stays the largest int.
  return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
}

}  // namespace

// Read afresh from the configuration on each load and save. An empty password throws here, before
// any entry is read or written.
UserData::Passwords UserData::ReadPasswords() const {
  const engine::Config& config = Engine().Config();
  auto password = [&](const char* name) {
    std::string key = std::string("profile.") + name;
    std::string value = config.GetString(key);
    if (value.empty()) throw std::logic_error("config/game.json has no password " + key);
    return value;
  };
  // Filled by position, so this order must match the fields of Passwords; they are all strings,
  // and the compiler would not notice a swap.
  return {password("KeyBestScore"),    password("KeyTries"),           password("KeyCoins"),
          password("KeyNickName"),     password("KeySelectedCar"),     password("KeyCarLock"),
          password("KeyVideoAdsCounter"), password("KeySound"),        password("KeyRate")};
}

// These names serve as the entry keys of the lock flags, so renaming a car leaves its old flag
// behind, while reordering the garage does not.
std::vector<std::string> UserData::CarNames() const {
  engine::GameObject* garageObject = World().FindWithTag("Garage");
  if (!garageObject) throw std::logic_error("the game scene has no object tagged \"Garage\"");
  std::vector<std::string> names;
  for (const CarAction& entry : garageObject->RequireComponent<Garage>().collection) {
    if (!entry.car) throw std::logic_error("object \"" + garageObject->Path() + "\": a car is missing");
    names.push_back(entry.car->Name());
  }
  return names;
}

void UserData::Init(Global& root) {
  global = &root;
  const Passwords keys = ReadPasswords();
  engine::SettingsStore* store = Engine().Prefs();
  const std::vector<std::string> unreadable = ReadAll(keys, store);
  if (unreadable.empty() || !store) return;
  // The file holds entries that do not read: it is damaged. It is kept aside for whoever wants
  // to look, and the profile as recovered is saved now as a new file, without rotating the
  // backup, which may hold the only readable copy of those entries.
  store->RejectLoadedFile("the profile's entries " + JoinNames(unreadable) + " cannot be read");
  WriteAll(keys);
  SecurePlayerPrefs::Save();
}

std::vector<std::string> UserData::ReadAll(const Passwords& keys, engine::SettingsStore* store) {
  Recovery recovery(store);
  bestScore = ReadInt("BestScore", 0, keys.bestScore, recovery);
  tries = ReadInt("Tries", 0, keys.tries, recovery);
  coins = ReadInt("Coins", 0, keys.coins, recovery);
  SetNickName(ReadString("NickName", keys.nickName, recovery));
  selectedCar = ReadInt("SelectedCar", 0, keys.selectedCar, recovery);
  std::vector<std::string> cars = CarNames();
  carLock.assign(cars.size(), false);
  for (std::size_t i = 0; i < cars.size(); ++i)
    carLock[i] = ReadBool(cars[i], i != 0, keys.carLock, recovery);
  videoAdsCounter = ReadInt("VideoAdsCounter", 4, keys.videoAdsCounter, recovery);
  sfx = ReadBool("Sfx", true, keys.sound, recovery);
  music = ReadBool("Music", true, keys.sound, recovery);
  rate = ReadBool("Rate", false, keys.rate, recovery);
  return std::move(recovery.unreadable);
}

void UserData::SaveAll() {
  // Before Init the fields hold nothing loaded: writing them would overwrite the stored profile.
  if (!global) return;
  WriteAll(ReadPasswords());
  SecurePlayerPrefs::Save();
}

void UserData::SaveInBackground() {
  if (!global) return;
  WriteAll(ReadPasswords());
  SecurePlayerPrefs::SaveInBackground();
}

void UserData::WriteAll(const Passwords& keys) {
  SecurePlayerPrefs::SetInt("BestScore", bestScore, keys.bestScore);
  SecurePlayerPrefs::SetInt("Tries", tries, keys.tries);
  SecurePlayerPrefs::SetInt("Coins", coins, keys.coins);
  SecurePlayerPrefs::SetString("NickName", nickName, keys.nickName);
  SecurePlayerPrefs::SetInt("SelectedCar", selectedCar, keys.selectedCar);
  std::vector<std::string> cars = CarNames();
  for (std::size_t i = 0; i < cars.size() && i < carLock.size(); ++i) {
    SecurePlayerPrefs::SetBool(cars[i], carLock[i], keys.carLock);
  }
  SecurePlayerPrefs::SetInt("VideoAdsCounter", videoAdsCounter, keys.videoAdsCounter);
  SecurePlayerPrefs::SetBool("Sfx", sfx, keys.sound);
  SecurePlayerPrefs::SetBool("Music", music, keys.sound);
  SecurePlayerPrefs::SetBool("Rate", rate, keys.rate);
}

void UserData::SetNickName(std::string_view value) {
  nickName = FirstCharacters(engine::ReplaceInvalidUtf8(value), NickNameLength);
}

// Saves on the way into a pause; resuming writes nothing.
void UserData::OnApplicationPause(bool paused) {
  if (paused) SaveAll();
}

void UserData::OnApplicationQuit() { SaveAll(); }

int UserData::IncreaseTries() { return tries = SaturatingAdd(tries, 1); }

int UserData::AddCoins(int amount) { return coins = SaturatingAdd(coins, amount); }

bool UserData::SpendCoins(int price) {
  // A negative price would add coins, so it is refused. With 5 coins, a price of 5 leaves 0 and a
  // price of 6 changes nothing.
  if (price < 0 || coins < price) return false;
  coins -= price;  // coins >= price >= 0: no way past either end
  return true;
}

// Also true while the list is empty, as it is before Init.
bool UserData::AllCarsUnlocked() const {
  for (bool locked : carLock) {
    if (locked) return false;
  }
  return true;
}

}  // namespace whirlix
