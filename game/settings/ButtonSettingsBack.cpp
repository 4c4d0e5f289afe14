#include "game/settings/ButtonSettingsBack.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"

namespace whirlix {

void ButtonSettingsBack::Start() {
  engine::GameObject* hud = World().Find("/Ui");
  if (!hud) throw std::logic_error("ButtonSettingsBack: the scene has no object \"/Ui\"");
  animator = &hud->RequireComponent<engine::Animator>();
}

void ButtonSettingsBack::Update() {
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape)) Back();
}

void ButtonSettingsBack::OnTapReleased() {
  Back();
}

void ButtonSettingsBack::Back() {
  const std::string& state = animator->CurrentStateName(0);
  if (state == "Show Settings" || state == "Hide Credits") {
    animator->SetBool("Show Settings", false);
    animator->Play("Hide Settings");
  } else if (state == "Show Credits") {
    animator->Play("Hide Credits");
  }
}

}  // namespace whirlix
