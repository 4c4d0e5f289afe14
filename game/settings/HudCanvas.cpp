#include "game/settings/HudCanvas.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

engine::Camera& HudCanvas::HudCamera(engine::World& world) {
  engine::GameObject& hud = RequireObject(world, "/Ui", "HudCanvas");
  if (auto* camera = hud.GetComponent<engine::Camera>()) return *camera;
  return RequireChild(hud, "Camera").RequireComponent<engine::Camera>();
}

void HudCanvas::OnClickClosePrivacyPolicy() {
  Ads::Instance(Engine()).ShowBottomBanner();
  HudCamera(World()).SetEnabled(true);
  engine::Transform* page = Transform().Find("PrivacyPolicy");
  if (!page) {
    throw std::logic_error("object \"" + GameObject().Path() + "\" has no child \"PrivacyPolicy\"");
  }
  page->GameObject().SetActive(false);
}

}  // namespace whirlix
