/*
 * Takes the HUD's controller off the garage screen and switches the garage camera off in one call.
 */
#include "game/garage/GarageControl.h"

#include "engine/animation/Animator.h"
#include "game/garage/Garage.h"

namespace whirlix {

void HideGarage(engine::Animator& screens, Garage& garage, bool selectFocused) {
  screens.SetBool("Show Garage", false);
  screens.Play("Hide Garage");
  garage.Hide(selectFocused);
}

}  // namespace whirlix
