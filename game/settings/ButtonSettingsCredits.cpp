#include "game/settings/ButtonSettingsCredits.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace whirlix {

void ButtonSettingsCredits::Start() {
  engine::GameObject* hud = World().Find("/Ui");
  if (!hud) throw std::logic_error("ButtonSettingsCredits: the scene has no object \"/Ui\"");
  animator = &hud->RequireComponent<engine::Animator>();
}

void ButtonSettingsCredits::OnTapReleased() {
  animator->Play("Show Credits");
}

}  // namespace whirlix
