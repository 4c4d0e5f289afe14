#include "game/settings/ButtonPrivacyPolicyClose.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {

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
