#include "game/settings/ButtonPrivacyPoilcy.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"

namespace whirlix {

void ButtonPrivacyPoilcy::OnTapReleased() {
  Ads::Instance(Engine()).HideBottomBanner();
  engine::GameObject* hud = World().Find("/Ui");
  if (!hud) throw std::logic_error("ButtonPrivacyPoilcy: the scene has no object \"/Ui\"");
  hud->RequireComponent<engine::Camera>().SetEnabled(false);
  if (!privacyPage) {
    throw std::logic_error("object \"" + GameObject().Path() +
                           "\": ButtonPrivacyPoilcy has no privacyPage");
  }
  privacyPage->SetActive(true);
}

}  // namespace whirlix
