#include "game/flow/Screens.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

Screen ShownScreen(engine::Animator& screens) {
  // Every state that carries the tag "Results" has the results screen up, once its card is in:
  // "Show Results" holds the card ("Results") back for the crash's beat, during which the
  // player sees the wreck and no control of the results acts.
  if (screens.CurrentStateTag() == "Results") {
    engine::Transform* card = screens.Transform().Find("Results");
    return !card || card->GameObject().ActiveInHierarchy() ? Screen::Results : Screen::None;
  }
  const std::string& state = screens.CurrentStateName();
  if (state == "Show Main Menu") return Screen::MainMenu;
  if (state == "Show Tutorial" || state == "Show Score") return Screen::Run;
  if (state == "Show Garage") return Screen::Garage;
  if (state == "Show Leaderboard") return Screen::Leaderboard;
  if (state == "Show Settings") return Screen::Settings;
  if (state == "Show Credits") return Screen::Credits;
  return Screen::None;
}

Screen ShownScreen(const engine::Component& control) {
  return ShownScreen(RequireAt<engine::Animator>(control.World(), "/Ui", "Screens"));
}

bool IsShown(const engine::Component& control, Screen screen) {
  return ShownScreen(control) == screen;
}

std::string_view ScreenName(Screen screen) {
  switch (screen) {
    case Screen::None:
      return "none";
    case Screen::MainMenu:
      return "main menu";
    case Screen::Run:
      return "run";
    case Screen::Results:
      return "results";
    case Screen::Garage:
      return "garage";
    case Screen::Leaderboard:
      return "leaderboard";
    case Screen::Settings:
      return "settings";
    case Screen::Credits:
      return "credits";
  }
  // The switch has no default, so compilers can warn about a missing enumerator; only a value
  // outside the enumerators gets here.
  return "?";
}

}  // namespace whirlix
