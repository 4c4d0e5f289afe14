#include "game/garage/ButtonGarage.h"

#include "engine/animation/Animator.h"
#include "game/flow/Screens.h"
#include "game/garage/Garage.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonGarage::OnTapReleased() {
  auto& screens = RequireAt<engine::Animator>(World(), "/Ui", "ButtonGarage");
  if (ShownScreen(screens) != Screen::MainMenu) return;
  screens.SetBool("Show Garage", true);
  // The controller goes on from there to the garage screen.
  screens.Play("Hide Main Menu");
  RequireAt<Garage>(World(), "/Garage", "ButtonGarage").Show();
}

}  // namespace whirlix
