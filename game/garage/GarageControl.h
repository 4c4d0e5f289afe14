#pragma once
// What the three controls under the garage screen share: closing the garage, on the back key
// (polled every frame in which the control is active; the HUD's controller keeps the garage
// panel inactive while the garage screen is not shown) and from their own taps.

namespace engine {
class Animator;
}

namespace whirlix {

class Garage;

// "Show Garage" false and "Hide Garage" on `screens` (the controller of "/Ui"), then Hide of
// the garage.
void HideGarage(engine::Animator& screens, Garage& garage, bool selectFocused);

}  // namespace whirlix
