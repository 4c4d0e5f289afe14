#include "game/settings/ButtonSettings.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace whirlix {

void ButtonSettings::OnTapReleased() {
  engine::Animator& animator = RequireAt<engine::Animator>(World(), "/Ui", "ButtonSettings");
  if (ShownScreen(animator) != Screen::MainMenu) return;
  // The parameter first: leaving the main menu goes where it points.
  animator.SetBool("Show Settings", true);
  animator.Play("Hide Main Menu");
}

}  // namespace whirlix
