#include "game/driving/SteeringIndicator.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {

void SteeringIndicator::Place() {
  const engine::Input& input = Engine().Input();
  const int width = input.ScreenWidth(), height = input.ScreenHeight();
  if (width <= 0 || height <= 0) return;
  const engine::Camera& camera = HudCanvas::HudCamera(World());
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const float halfHeight = camera.OrthographicHalfHeight(aspect);
  const float halfWidth = halfHeight * aspect;
  const float floor = std::max(HudCanvas::BannerTop(width, height, halfHeight), -halfHeight);
  const engine::Transform& eye = camera.Transform();
  engine::Transform& transform = Transform();
  // In the HUD camera's plane: its x and y, the object's own depth.
  engine::Vector3 at = eye.Position() + eye.Right() * (halfWidth - margin - radius) +
                       eye.Up() * (floor + margin + radius);
  transform.SetPosition({at.x, at.y, transform.Position().z});
}

}  // namespace whirlix
