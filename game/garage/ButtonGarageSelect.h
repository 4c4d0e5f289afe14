#pragma once
// ButtonGarageSelect: the control under the garage screen for an unlocked car. A tap replaces
// the car on the platform by a new car of the focused model, which becomes the root's car and
// drives itself behind the main menu, and closes the garage with the focused car selected.
// A crashed old car gives the new one the start place, the platform its starting speed and
// the engine sound back; a driving one hands over its place. The back key closes the garage
// without selecting.

#include "engine/core/Component.h"

namespace whirlix {

class Ui;

class ButtonGarageSelect final : public engine::Component {
 public:
  // Finds the Ui on the topmost object of the control's own hierarchy ("/Ui").
  void Awake() override;
  void Update() override;
  void OnTapReleased() override;

  void HideGarage(bool selectFocused);

 private:
  engine::Ref<Ui> ui;
};

}  // namespace whirlix
