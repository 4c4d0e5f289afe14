/*
 * Converts between screen pixels and world space for a camera. Both directions turn the viewport
 * into a pixel rectangle, use coordinates from -1 to 1 across it, and scale by the same
 * half-height and aspect. That makes them inverses of each other, so a change to the projection in
 * one has to be made in the other.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/math/Mathf.h"

namespace engine {
namespace {

struct View {
  float x, y, width, height;  // pixels
};

View ViewportOf(const std::vector<float>& viewport, int screenWidth, int screenHeight) {
  // A list of any length but four, the empty default included, selects the whole screen.
  if (viewport.size() != 4) return {0, 0, float(screenWidth), float(screenHeight)};
  return {viewport[0] * screenWidth, viewport[1] * screenHeight, viewport[2] * screenWidth,
          viewport[3] * screenHeight};
}

}  // namespace

Ray Camera::ScreenPointToRay(Vector2 screenPoint, int screenWidth, int screenHeight) const {
  View view = ViewportOf(viewport, screenWidth, screenHeight);
  // From -1 to 1 across the camera's part of the screen.
  float nx = view.width > 0 ? (screenPoint.x - view.x) / view.width * 2 - 1 : 0;
  float ny = view.height > 0 ? (screenPoint.y - view.y) / view.height * 2 - 1 : 0;
  float aspect = view.height > 0 ? view.width / view.height : 1;
  const engine::Transform& transform = Transform();
  if (orthographic) {
    float halfHeight = OrthographicHalfHeight(aspect);
    Vector3 offset = transform.Right() * (nx * halfHeight * aspect) + transform.Up() * (ny * halfHeight);
    // Orthographic rays are parallel: the screen point shifts the origin and leaves the direction
    // alone.
    return {transform.Position() + offset, transform.Forward()};
  }
  // Half the view's height at distance 1: 60 degrees gives tan(30°), about 0.577.
  float halfHeight = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  Vector3 direction = transform.Forward() + transform.Right() * (nx * halfHeight * aspect) +
                      transform.Up() * (ny * halfHeight);
  return {transform.Position(), direction.Normalized()};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world, int screenWidth, int screenHeight) const {
  View view = ViewportOf(viewport, screenWidth, screenHeight);
  float aspect = view.height > 0 ? view.width / view.height : 1;
  Vector3 local = Transform().InverseTransformDirection(world - Transform().Position());
  // These stay 0 for a perspective point with local z 0, which avoids the division and puts it at
  // the viewport's centre.
  float nx = 0, ny = 0;
  if (orthographic) {
    float halfHeight = OrthographicHalfHeight(aspect);
    nx = local.x / (halfHeight * aspect);
    ny = local.y / halfHeight;
  } else if (local.z != 0) {
    float halfHeight = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    nx = local.x / (local.z * halfHeight * aspect);
    ny = local.y / (local.z * halfHeight);
  }
  return {view.x + (nx + 1) * 0.5f * view.width, view.y + (ny + 1) * 0.5f * view.height, local.z};
}

float Camera::OrthographicHalfHeight(float aspect) const {
  // With orthographicSize 5, minHalfWidth 4 and aspect 0.5 the half-width would be 2.5, so the
  // half-height becomes 4 / 0.5 = 8.
  if (minHalfWidth > 0 && aspect > 0 && orthographicSize * aspect < minHalfWidth) {
    return minHalfWidth / aspect;
  }
  return orthographicSize;
}

bool Camera::DrawsLayer(const std::string& layerName) const {
  return cullingMask.empty() ||
         std::find(cullingMask.begin(), cullingMask.end(), layerName) != cullingMask.end();
}

}  // namespace engine
