#include "game/settings/ButtonSettings.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace whirlix {

void ButtonSettings::OnTapReleased() {
  engine::GameObject* hud = World().Find("/Ui");
  if (!hud) throw std::logic_error("ButtonSettings: the scene has no object \"/Ui\"");
  engine::Animator& animator = hud->RequireComponent<engine::Animator>();
  // The parameter first: leaving the main menu goes where it points.
  animator.SetBool("Show Settings", true);
  animator.Play("Hide Main Menu");
}

}  // namespace whirlix
