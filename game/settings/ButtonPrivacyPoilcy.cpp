#include "game/settings/ButtonPrivacyPoilcy.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {

void ButtonPrivacyPoilcy::OnTapReleased() {
  Ads::Instance(Engine()).HideBottomBanner();
  HudCanvas::HudCamera(World()).SetEnabled(false);
  if (!privacyPage) {
    throw std::logic_error("object \"" + GameObject().Path() +
                           "\": ButtonPrivacyPoilcy has no privacyPage");
  }
  privacyPage->SetActive(true);
}

}  // namespace whirlix
