/*
 * Looks up the animator of "/Ui" once in Start, then plays "Show Credits" on it for a tap that
 * arrives while the settings page is shown.
 */
#include "game/settings/ButtonSettingsCredits.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "engine/core/World.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonSettingsCredits::Start() {
  animator = &RequireAt<engine::Animator>(World(), "/Ui", "ButtonSettingsCredits");
}

void ButtonSettingsCredits::OnTapReleased() {
  if (!IsShown(*this, Screen::Settings)) return;
  animator->Play("Show Credits");
}

}  // namespace whirlix
