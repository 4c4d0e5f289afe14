#pragma once
// UserData: the player profile, in memory; other parts of the game read and change its values
// through these properties.
//
// This is the profile's outline with its defaults; loading and saving the encrypted entries
// come with the preference store.

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace whirlix {

class Global;

class UserData final : public engine::Component {
 public:
  void Init(Global& global);

  int BestScore() const { return bestScore; }
  void SetBestScore(int value) { bestScore = value; }
  int Tries() const { return tries; }
  void SetTries(int value) { tries = value; }
  int Coins() const { return coins; }
  void SetCoins(int value) { coins = value; }
  const std::string& NickName() const { return nickName; }
  void SetNickName(std::string value) { nickName = std::move(value); }
  int SelectedCar() const { return selectedCar; }
  void SetSelectedCar(int value) { selectedCar = value; }
  const std::vector<bool>& CarLock() const { return carLock; }
  int VideoAdsCounter() const { return videoAdsCounter; }
  bool Sfx() const { return sfx; }
  bool Music() const { return music; }
  bool Rated() const { return rated; }

 private:
  int bestScore = 0;
  int tries = 0;
  int coins = 0;
  std::string nickName;
  int selectedCar = 0;
  std::vector<bool> carLock;
  int videoAdsCounter = 0;
  bool sfx = true;
  bool music = true;
  bool rated = false;
};

}  // namespace whirlix
