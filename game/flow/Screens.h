#pragma once
// Screens: which of the HUD's screens the player sees, judged in one place from the current state
// of the base layer of the "/Ui" animation controller (controllers/Ui.json).
//
// A screen's controls act only while that screen is the one shown. While screens change (the
// "Hide ..." states, during which the leaving screen is still drawn and tappable for a quarter of
// a second) none is shown, so a second tap on a leaving screen does nothing: one tap makes one
// transition. The results screen is shown only once its card is in, after the crash's beat.

#include <string_view>

namespace engine {
class Animator;
class Component;
}  // namespace engine

namespace whirlix {

enum class Screen { None, MainMenu, Run, Results, Garage, Leaderboard, Settings, Credits };

// The screen that the controller's current state shows; None between two screens.
Screen ShownScreen(engine::Animator& screens);
// The same for the controller of "/Ui" in the control's world (a fault of the scene without it).
Screen ShownScreen(const engine::Component& control);
// The control's screen is the one shown.
bool IsShown(const engine::Component& control, Screen screen);

std::string_view ScreenName(Screen screen);

}  // namespace whirlix
