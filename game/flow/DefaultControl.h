#pragma once
// DefaultControl: Return or Space (and a gamepad's south button, which the platform turns into
// Return) presses the shown screen's main control, as a tap on it would: PLAY on the main menu,
// RESTART on the results, SELECT or BUY in the garage, BACK on the leaderboard and the settings.
// It sits on "/Ui". While the on-screen keyboard is open (and in the frame it closes in) Return
// belongs to the keyboard.

#include "engine/core/Component.h"

namespace whirlix {

class DefaultControl final : public engine::Component {
 public:
  void Update() override;

 private:
  engine::GameObject* ControlOf(int screen) const;
  bool keyboardWasOpen = false;
};

}  // namespace whirlix
