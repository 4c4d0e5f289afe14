/*
 * Sets the camera's vertical field of view from the current screen size, at the start and again in
 * each frame, so that a turned or resized screen is followed.
 */
#include "game/garage/GarageCameraFit.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"

namespace whirlix {

float GarageCameraFit::FieldOfViewFor(float aspect) const {
  if (!(aspect > 0) || aspect >= minAspect) return fieldOfView;
  // The same half-width at unit distance: tan(vertical / 2) x aspect stays at its value for
  // minAspect.
  float halfTan = std::tan(fieldOfView * 0.5f * engine::Mathf::Deg2Rad) * minAspect / aspect;
  // At aspect 0.625 the half tangent doubles from 0.249 to 0.499, and 28 degrees become about 53.
  return 2 * std::atan(halfTan) * engine::Mathf::Rad2Deg;
}

void GarageCameraFit::Fit() {
  engine::Camera* camera = GameObject().GetComponent<engine::Camera>();
  if (!camera) return;
  const engine::Input& input = Engine().Input();
  if (input.ScreenHeight() <= 0) return;
  camera->fieldOfView = FieldOfViewFor(static_cast<float>(input.ScreenWidth()) /
                                       static_cast<float>(input.ScreenHeight()));
}

}  // namespace whirlix
