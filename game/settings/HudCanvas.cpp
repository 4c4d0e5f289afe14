#include "game/settings/HudCanvas.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/DesktopAdverts.h"
#include "game/ads/Ads.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

// How far the quads and boxes of `object` and its children reach below `originY`, in the
// units of the HUD (whose scale is 1). Round meshes stand in for their bounding box.
float ReachBelow(const engine::GameObject& object, float originY) {
  float lowest = originY;
  for (const engine::MeshRenderer* mesh : object.GetComponentsInChildren<engine::MeshRenderer>()) {
    const engine::Transform& transform = mesh->Transform();
    const engine::Vector3 scale = transform.LossyScale();
    const float centre = transform.Position().y + mesh->center.y * scale.y;
    // A quad or box stands upright in the HUD; a cylinder lies on its side (its disc faces the
    // camera), so its height is its depth.
    const float height = mesh->mesh == "Cylinder" ? mesh->size.z * scale.z : mesh->size.y * scale.y;
    lowest = std::min(lowest, centre - height / 2);
  }
  return originY - lowest;
}

}  // namespace

engine::Camera& HudCanvas::HudCamera(engine::World& world) {
  engine::GameObject& hud = RequireObject(world, "/Ui", "HudCanvas");
  if (auto* camera = hud.GetComponent<engine::Camera>()) return *camera;
  return RequireChild(hud, "Camera").RequireComponent<engine::Camera>();
}

float HudCanvas::BannerTop(int screenWidth, int screenHeight, float halfHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return -halfHeight;
  // The game's banner is a smart banner along the bottom: its height follows the screen's
  // height in dp, as the advert service sizes it (loaded or not, so that the HUD does not jump
  // when it appears).
  engine::DesktopAdverts::PixelRect banner = engine::DesktopAdverts::Place(
      engine::AdSize::SmartBanner, engine::AdPosition::BottomCenter, 0, screenWidth, screenHeight);
  return -halfHeight + 2 * halfHeight * banner.height / float(screenHeight);
}

float HudCanvas::BannerTop(engine::Engine& engine, int screenWidth, int screenHeight,
                           float halfHeight) {
  const Ads* ads = Ads::Find(engine);
  if (!ads || !ads->IsBannerVisible()) return -halfHeight;
  return BannerTop(screenWidth, screenHeight, halfHeight);
}

void HudCanvas::Start() {
  engine::GameObject& hud = RequireObject(World(), "/Ui", "HudCanvas");
  camera = &HudCamera(World());
  const float hudY = hud.Transform().Position().y;
  auto add = [&](const std::vector<std::string>& paths, Pin pin) {
    for (const std::string& path : paths) {
      engine::GameObject& object = RequireChild(hud, path);
      const float y = object.Transform().LocalPosition().y;
      pinned.push_back({&object, pin, y, ReachBelow(object, hudY + y)});
    }
  };
  add(topEdge, Pin::Top);
  add(bottomEdge, Pin::Bottom);
  add(clearOfBanner, Pin::Clear);
}

void HudCanvas::Update() {
  const engine::Input& input = Engine().Input();
  const int width = input.ScreenWidth(), height = input.ScreenHeight();
  const engine::Camera* hudCamera = camera.Get();
  if (width <= 0 || height <= 0 || pinned.empty() || !hudCamera) return;
  const float designHalf = hudCamera->orthographicSize;
  const float halfHeight = hudCamera->OrthographicHalfHeight(float(width) / float(height));
  const float lowestAllowed = BannerTop(Engine(), width, height, halfHeight) + BannerGap;
  for (Pinned& entry : pinned) {
    engine::GameObject* object = entry.object.Get();
    if (!object) continue;
    float y = entry.designY;
    if (entry.pin == Pin::Top) y += halfHeight - designHalf;
    if (entry.pin == Pin::Bottom) y -= halfHeight - designHalf;
    if (entry.pin != Pin::Top) y = std::max(y, lowestAllowed + entry.below);
    engine::Vector3 at = object->Transform().LocalPosition();
    if (at.y != y) object->Transform().SetLocalPosition({at.x, y, at.z});
  }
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
