/*
 * Loads the player's values from the encrypted settings into plain fields and writes them all back
 * together. Init must run first: it sets the pointer that SaveAll checks and sizes the lock list
 * to the garage's cars. Between the two, the other methods work on memory alone, so a change
 * reaches the store only with the next SaveAll. Loading and saving must use the same entry names
 * and passwords, or a value will not be found or read again.
 */
#include "game/profile/UserData.h"

#include <limits>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/SecurePlayerPrefs.h"

namespace whirlix {
namespace {

// A present entry that cannot be read takes its default; the log names the entry, never its
// value or password.
void LogUnreadable(const std::string& key) {
  engine::Log::Warning("profile", "entry \"" + key + "\" cannot be read; using its default");
}

// Catches the conversion error alone, so any other exception from the read still reaches the
// caller.
template <class T, class Read>
T ReadOrDefault(const std::string& key, T fallback, Read read) {
  try {
    return read();
  } catch (const PrefsConversionError&) {
    LogUnreadable(key);
    return fallback;
  }
}

// The fallback serves two cases: the three-argument read returns it quietly for a missing entry,
// and ReadOrDefault returns it with a warning for an unreadable one.
int ReadInt(const std::string& key, int fallback, const std::string& password) {
  return ReadOrDefault(key, fallback, [&] { return SecurePlayerPrefs::GetInt(key, fallback, password); });
}

bool ReadBool(const std::string& key, bool fallback, const std::string& password) {
  return ReadOrDefault(key, fallback, [&] { return SecurePlayerPrefs::GetBool(key, fallback, password); });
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
  bestScore = ReadInt("BestScore", 0, keys.bestScore);
  tries = ReadInt("Tries", 0, keys.tries);
  coins = ReadInt("Coins", 0, keys.coins);
  // Strings have no conversion to fail, so an unreadable nickname shows up as false, with nickName
  // left empty.
  if (!SecurePlayerPrefs::TryGetString("NickName", "", keys.nickName, nickName)) {
    LogUnreadable("NickName");
  }
  selectedCar = ReadInt("SelectedCar", 0, keys.selectedCar);
  std::vector<std::string> cars = CarNames();
  carLock.assign(cars.size(), false);
  // With no stored flag the first car (index 0) starts unlocked and the others locked.
  for (std::size_t i = 0; i < cars.size(); ++i) carLock[i] = ReadBool(cars[i], i != 0, keys.carLock);
  videoAdsCounter = ReadInt("VideoAdsCounter", 4, keys.videoAdsCounter);
  sfx = ReadBool("Sfx", true, keys.sound);
  music = ReadBool("Music", true, keys.sound);
  rate = ReadBool("Rate", false, keys.rate);
}

void UserData::SaveAll() {
  // Before Init the fields hold nothing loaded: writing them would overwrite the stored profile.
  if (!global) return;
  const Passwords keys = ReadPasswords();
  SecurePlayerPrefs::SetInt("BestScore", bestScore, keys.bestScore);
  SecurePlayerPrefs::SetInt("Tries", tries, keys.tries);
  SecurePlayerPrefs::SetInt("Coins", coins, keys.coins);
  SecurePlayerPrefs::SetString("NickName", nickName, keys.nickName);
  SecurePlayerPrefs::SetInt("SelectedCar", selectedCar, keys.selectedCar);
  std::vector<std::string> cars = CarNames();
  // The names are looked up again here, so both sizes bound the loop in case the garage no longer
  // matches the list made by Init.
  for (std::size_t i = 0; i < cars.size() && i < carLock.size(); ++i) {
    SecurePlayerPrefs::SetBool(cars[i], carLock[i], keys.carLock);
  }
  SecurePlayerPrefs::SetInt("VideoAdsCounter", videoAdsCounter, keys.videoAdsCounter);
  SecurePlayerPrefs::SetBool("Sfx", sfx, keys.sound);
  SecurePlayerPrefs::SetBool("Music", music, keys.sound);
  SecurePlayerPrefs::SetBool("Rate", rate, keys.rate);
  SecurePlayerPrefs::Save();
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
