#pragma once
// DefaultControl: Return or Space (and a gamepad's south button, which the platform turns into
// Return) presses the shown screen's main control, as a tap on it would: PLAY on the main menu,
// RESTART on the results, SELECT or BUY in the garage, BACK on the leaderboard, the settings
// and the credits (MenuFocus::MainControl). It sits on "/Ui". While the on-screen keyboard is
// open (and in the frame it closes in) Return belongs to the keyboard.
//
// A scene with a MenuFocus (the game's, docs/menus.md) leaves these keys to it: it presses the
// focused control when its focus shows and this same main control when it does not.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace whirlix {

class MenuFocus;

class DefaultControl final : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<MenuFocus> focus;
  bool keyboardWasOpen = false;
};

}  // namespace whirlix
