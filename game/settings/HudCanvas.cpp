#include "game/settings/HudCanvas.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"

namespace whirlix {

void HudCanvas::OnClickClosePrivacyPolicy() {
  Ads::Instance(Engine()).ShowBottomBanner();
  engine::GameObject* hud = World().Find("/Ui");
  if (!hud) throw std::logic_error("HudCanvas: the scene has no object \"/Ui\"");
  hud->RequireComponent<engine::Camera>().SetEnabled(true);
  engine::Transform* page = Transform().Find("PrivacyPolicy");
  if (!page) {
    throw std::logic_error("object \"" + GameObject().Path() + "\" has no child \"PrivacyPolicy\"");
  }
  page->GameObject().SetActive(false);
}

}  // namespace whirlix
