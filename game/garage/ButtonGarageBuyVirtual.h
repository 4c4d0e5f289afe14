#pragma once
// ButtonGarageBuyVirtual: the unlock control of a car sold for the game's coins, shown under the
// garage screen while that car is focused and locked. Its child "Count" shows the price. A tap
// with enough coins pays, unlocks the focused car (the select control takes this one's place)
// and stores the profile at once, so that a game killed right after the purchase keeps the car
// and the balance. Without enough coins a tap does nothing at all. The back key closes the
// garage.

#include "engine/core/Component.h"

namespace whirlix {

class Garage;
class Global;

class ButtonGarageBuyVirtual final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("coins", coins); }

  // Finds the root and the garage and writes the price into "Count", before the first frame.
  void Awake() override;
  void Update() override;
  void OnTapReleased() override;

  // The price of the car this control unlocks, set on the control's template.
  int coins = 0;

 private:
  engine::Ref<Global> global;
  engine::Ref<Garage> garage;
};

}  // namespace whirlix
