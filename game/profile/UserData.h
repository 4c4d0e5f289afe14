#pragma once
// UserData: the persisted player profile — best score, runs, coins, nickname, selected car,
// which cars are locked, the sound and music switches, whether the player rated the game, and
// one counter that is only carried along.
//
// Each value is one encrypted entry of the preference store under its own key name and
// password (the passwords are configuration: profile.Key* in config/game.json). The profile
// lives in memory after Init; SaveAll writes every entry back and saves the store. It runs when
// the application is paused or quits, after a purchase, and when a sound switch, the selected
// car or the nickname changes; a run's end and a coin the autopilot takes behind the menu save
// in the background (SaveInBackground), so a kill loses at most the run in progress.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SettingsStore;
}

namespace whirlix {

class Global;

class UserData final : public engine::Component {
 public:
  // The longest nickname, in characters as the player sees them (grapheme clusters).
  static constexpr int NickNameLength = 10;

  // Loads every entry. An entry that is present but cannot be read (damaged, or written under
  // another password) makes the file it came from damaged: the entry takes its value from the
  // backup when the backup reads it, else its default (logged with its key name); the others
  // load normally; the damaged file is kept aside, and the profile is saved at once, so that
  // the backup is never rotated away while it holds the only readable copy.
  void Init(Global& global);
  // Writes every entry and saves, waiting for the disk (and for any save still on the writer).
  void SaveAll();
  // Writes every entry and hands the save to the store's writer: the frame goes on while the
  // disk works, and the save counts once it is on disk. A pause or the quit then waits for it.
  void SaveInBackground();

  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  int BestScore() const { return bestScore; }
  // Counters are ints and stop at the largest one instead of wrapping round, on screen and in
  // the file alike.
  void SetBestScore(int value) { bestScore = value; }
  int Tries() const { return tries; }
  int Coins() const { return coins; }
  void SetCoins(int value) { coins = value; }
  // Adds `amount` (negative takes away); the count stops at the ends of an int instead of
  // wrapping, so a full purse stays full. Answers the new count.
  int AddCoins(int amount);
  // Takes `price` coins when there are that many (and the price is not negative); answers
  // whether it did.
  bool SpendCoins(int price);
  const std::string& NickName() const { return nickName; }
  // Stored as its first NickNameLength characters (cut between characters, never inside one),
  // each ill-formed UTF-8 sequence replaced by U+FFFD first.
  void SetNickName(std::string_view value);
  bool IsNickNameGiven() const { return !nickName.empty(); }
  int SelectedCar() const { return selectedCar; }
  void SetSelectedCar(int value) { selectedCar = value; }
  // One flag per car of the garage, true = locked; callers unlock a car in place.
  std::vector<bool>& CarLock() { return carLock; }
  const std::vector<bool>& CarLock() const { return carLock; }
  bool AllCarsUnlocked() const;
  int VideoAdsCounter() const { return videoAdsCounter; }
  bool Sfx() const { return sfx; }
  void SetSfx(bool value) { sfx = value; }
  bool Music() const { return music; }
  void SetMusic(bool value) { music = value; }
  bool Rated() const { return rate; }
  void SetRated(bool value) { rate = value; }

  // The tutorial shows in the first runs: fewer than 4 recorded.
  bool ShowTutorial() const { return tries < 4; }
  // Counts a run; answers the new count, which stays at the largest int once it gets there.
  int IncreaseTries();
  // The rate pop-up is offered from the tenth run on until the player has rated.
  bool ShouldRateBeDisplayed() const { return tries >= 10 && !rate; }

 private:
  struct Passwords {
    std::string bestScore, tries, coins, nickName, selectedCar, carLock, videoAdsCounter, sound, rate;
  };
  Passwords ReadPasswords() const;
  // Reads every entry from the game-wide settings; each that is present but cannot be read takes
  // its value from the backup of `store` when that reads it. Answers the unreadable entries'
  // names.
  std::vector<std::string> ReadAll(const Passwords& keys, engine::SettingsStore* store);
  // Writes every entry into the settings without saving.
  void WriteAll(const Passwords& keys);
  // The names of the garage's car templates, in collection order.
  std::vector<std::string> CarNames() const;

  engine::Ref<Global> global;
  int bestScore = 0;
  int tries = 0;
  int coins = 0;
  std::string nickName;
  int selectedCar = 0;
  std::vector<bool> carLock;
  int videoAdsCounter = 0;
  bool sfx = false;
  bool music = false;
  bool rate = false;
};

}  // namespace whirlix
