#include "game/settings/ButtonPrivacyPolicyClose.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {

void ButtonPrivacyPolicyClose::Update() {
  // The input as it is: the page holds it from the game.
  if (Engine().Input().Unheld().GetKeyDown(engine::KeyCode::Escape)) OnTapReleased();
}

void ButtonPrivacyPolicyClose::OnTapReleased() {
  for (engine::Transform* t = Transform().Parent(); t; t = t->Parent()) {
    if (auto* canvas = t->GameObject().GetComponent<HudCanvas>()) {
      canvas->OnClickClosePrivacyPolicy();
      return;
    }
  }
  throw std::logic_error("object \"" + GameObject().Path() + "\" is not under a HudCanvas");
}

}  // namespace whirlix
