/*
 * Steps back one page at a time by reading the HUD animator's current state and playing the
 * matching hide state. Start must find the animator before Back runs.
 */
#include "game/settings/ButtonSettingsBack.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonSettingsBack::Start() {
  animator = &RequireAt<engine::Animator>(World(), "/Ui", "ButtonSettingsBack");
}

void ButtonSettingsBack::Update() {
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape)) Back();
}

void ButtonSettingsBack::OnTapReleased() {
  Back();
}

void ButtonSettingsBack::Back() {
  // "Hide Credits" already counts as the settings page, so a second press closes that too.
  const std::string& state = animator->CurrentStateName(0);
  if (state == "Show Settings" || state == "Hide Credits") {
    animator->SetBool("Show Settings", false);
    animator->Play("Hide Settings");
  } else if (state == "Show Credits") {
    animator->Play("Hide Credits");
  }
}

}  // namespace whirlix
