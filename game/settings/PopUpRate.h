#pragma once
// PopUpRate: the rate pop-up of the results screen ("Results/BottomPopUp/PopUpRate" under
// "/Ui"; the HUD shows it from the tenth run on until the player has rated). A tap marks the
// profile as rated, opens the game's store page and brings the main menu back.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace whirlix {

class Global;
class Ui;

class PopUpRate final : public engine::Component {
 public:
  void Awake() override;
  void Start() override;
  void OnTapReleased() override;

  // The game's store page (popUpRate.StoreURL in config/game.json).
  const std::string& StoreURL() const { return storeUrl; }

 private:
  std::string storeUrl;
  engine::Ref<Global> global;
  engine::Ref<Ui> ui;
};

}  // namespace whirlix
