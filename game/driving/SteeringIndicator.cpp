#include "game/driving/SteeringIndicator.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/settings/HudCanvas.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void SteeringIndicator::Start() {
  for (const std::string& path : hiddenWhile) {
    // "/Top/child/...": the top object by path, the rest as child names, active or not.
    std::size_t split = path.find('/', 1);
    engine::GameObject& top = RequireObject(World(), path.substr(0, split), "SteeringIndicator");
    hiders.emplace_back(split == std::string::npos ? &top : &RequireChild(top, path.substr(split + 1)));
  }
  hud = World().Find("/Ui");
  if (hud) hudCamera = &HudCanvas::HudCamera(World());
  Place();
  Show();
}

void SteeringIndicator::Update() {
  Place();
  Show();
}

void SteeringIndicator::Show() {
  bool show = true;
  for (const auto& hider : hiders) {
    if (hider && hider->ActiveInHierarchy()) show = false;
  }
  if (show == shown) return;
  shown = show;
  for (engine::MeshRenderer* mesh : GameObject().GetComponentsInChildren<engine::MeshRenderer>()) {
    mesh->SetEnabled(show);
  }
}

void SteeringIndicator::Place() {
  // Without an active HUD (a test that hides it) there is no corner to keep to.
  const engine::GameObject* hudObject = hud.Get();
  const engine::Camera* hudView = hudCamera.Get();
  if (!hudObject || !hudView || !hudObject->ActiveInHierarchy()) return;
  const engine::Input& input = Engine().Input();
  const int width = input.ScreenWidth(), height = input.ScreenHeight();
  if (width <= 0 || height <= 0) return;
  const engine::Camera& camera = *hudView;
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float halfHeight = camera.OrthographicHalfHeight(aspect);
  const float halfWidth = halfHeight * aspect;
  const float floor = std::max(HudCanvas::BannerTop(Engine(), width, height, halfHeight), -halfHeight);
  const engine::Transform& eye = camera.Transform();
  engine::Transform& transform = Transform();
  // In the HUD camera's plane: its x and y, the object's own depth.
  engine::Vector3 at = eye.Position() + eye.Right() * (halfWidth - margin - radius) +
                       eye.Up() * (floor + margin + radius);
  transform.SetPosition({at.x, at.y, transform.Position().z});
}

}  // namespace whirlix
