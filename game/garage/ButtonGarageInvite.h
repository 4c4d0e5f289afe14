#pragma once
// ButtonGarageInvite: the unlock control of a car earned by inviting friends. Inviting has no
// behaviour yet: a tap writes "Sending an invitation..." to the debug log and the car stays
// locked. The back key closes the garage.

#include "engine/core/Component.h"

namespace whirlix {

class Garage;

class ButtonGarageInvite final : public engine::Component {
 public:
  void Awake() override;
  void Update() override;
  void OnTapReleased() override;

  void OnClickInvite();

 private:
  engine::Ref<Garage> garage;
};

}  // namespace whirlix
