#include "game/settings/HudCanvas.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"

namespace whirlix {

engine::Camera& HudCanvas::HudCamera(engine::World& world) {
  engine::GameObject* hud = world.Find("/Ui");
  if (!hud) throw std::logic_error("the scene has no object \"/Ui\"");
  if (auto* camera = hud->GetComponent<engine::Camera>()) return *camera;
  engine::Transform* child = hud->Transform().Find("Camera");
  if (!child) throw std::logic_error("object \"/Ui\" has no Camera component or child \"Camera\"");
  return child->GameObject().RequireComponent<engine::Camera>();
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
