/*
 * Converts between screen pixels and the world in both directions, and works out how much an
 * orthographic camera shows. Both conversions first turn the viewport into a pixel rectangle, then
 * take one of three routes: off-centre orthographic, centred orthographic or perspective. They
 * undo each other, so a change to the projection in one needs the same change in the other.
 * OrthographicView and OrthographicSafeView call each other, but the safe view passes no insets
 * when it falls back, which ends the recursion.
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

// Scales the fractions to pixels: {0.5, 0, 0.5, 1} on an 800 x 600 screen gives x 400, y 0, width
// 400, height 600. A list of any length but four counts as the whole screen.
View ViewportOf(const std::vector<float>& viewport, int screenWidth, int screenHeight) {
  if (viewport.size() != 4) return {0, 0, float(screenWidth), float(screenHeight)};
  return {viewport[0] * screenWidth, viewport[1] * screenHeight, viewport[2] * screenWidth,
          viewport[3] * screenHeight};
}

}  // namespace

Ray Camera::ScreenPointToRay(Vector2 screenPoint, int screenWidth, int screenHeight,
                             ScreenInsets insets) const {
  View view = ViewportOf(viewport, screenWidth, screenHeight);
  // Uneven insets move the camera's axis away from the middle of the view, so the point is
  // interpolated between the actual bounds instead of scaled from -1 to 1.
  if (OffCentre(insets)) {
    OrthographicBounds b = OrthographicView(view.width, view.height, insets);
    float fx = view.width > 0 ? (screenPoint.x - view.x) / view.width : 0.5f;
    float fy = view.height > 0 ? (screenPoint.y - view.y) / view.height : 0.5f;
    const engine::Transform& transform = Transform();
    Vector3 offset = transform.Right() * (b.left + fx * (b.right - b.left)) +
                     transform.Up() * (b.bottom + fy * (b.top - b.bottom));
    return {transform.Position() + offset, transform.Forward()};
  }
  // From -1 to 1 across the camera's part of the screen.
  float nx = view.width > 0 ? (screenPoint.x - view.x) / view.width * 2 - 1 : 0;
  float ny = view.height > 0 ? (screenPoint.y - view.y) / view.height * 2 - 1 : 0;
  float aspect = view.height > 0 ? view.width / view.height : 1;
  const engine::Transform& transform = Transform();
  if (orthographic) {
    // Orthographic rays are parallel: the screen point shifts the origin and leaves the direction
    // alone.
    float halfHeight = OrthographicHalfHeight(aspect);
    Vector3 offset = transform.Right() * (nx * halfHeight * aspect) + transform.Up() * (ny * halfHeight);
    return {transform.Position() + offset, transform.Forward()};
  }
  // Half the view's height at distance 1 along the axis, about 0.577 for 60 degrees. The sum below
  // grows longer than 1 away from the centre, hence the normalizing.
  float halfHeight = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
  Vector3 direction = transform.Forward() + transform.Right() * (nx * halfHeight * aspect) +
                      transform.Up() * (ny * halfHeight);
  return {transform.Position(), direction.Normalized()};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world, int screenWidth, int screenHeight,
                                   ScreenInsets insets) const {
  View view = ViewportOf(viewport, screenWidth, screenHeight);
  float aspect = view.height > 0 ? view.width / view.height : 1;
  Vector3 local = Transform().InverseTransformDirection(world - Transform().Position());
  if (OffCentre(insets)) {
    OrthographicBounds b = OrthographicView(view.width, view.height, insets);
    float fx = b.right > b.left ? (local.x - b.left) / (b.right - b.left) : 0.5f;
    float fy = b.top > b.bottom ? (local.y - b.bottom) / (b.top - b.bottom) : 0.5f;
    return {view.x + fx * view.width, view.y + fy * view.height, local.z};
  }
  // A point level with a perspective camera (z of 0) has no projection and keeps these zeros,
  // landing mid-view. Behind the camera the negative z mirrors x and y, so callers need the
  // returned z to tell the two apart.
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
  // With orthographicSize 5, minHalfWidth 4 and aspect 0.5, the half-width would be 2.5, so the
  // half-height grows to 4 / 0.5 = 8.
  if (minHalfWidth > 0 && aspect > 0 && orthographicSize * aspect < minHalfWidth) {
    return minHalfWidth / aspect;
  }
  return orthographicSize;
}

namespace {

// The insets of a view of that size, kept to what it allows.
ScreenInsets FitInsets(ScreenInsets insets, float viewWidth, float viewHeight) {
  // Rounds because the clamp works in whole pixels while a viewport's size can be fractional.
  return ClampInsets(insets, int(std::lround(viewWidth)), int(std::lround(viewHeight)));
}

}  // namespace

Camera::OrthographicBounds Camera::OrthographicView(float viewWidth, float viewHeight,
                                                    ScreenInsets insets) const {
  if (!fitSafeArea || insets.None() || viewHeight <= 0 || viewWidth <= 0) {
    const float aspect = viewHeight > 0 ? viewWidth / viewHeight : 1;
    const float halfHeight = OrthographicHalfHeight(aspect), halfWidth = halfHeight * aspect;
    return {-halfWidth, halfWidth, -halfHeight, halfHeight};
  }
  insets = FitInsets(insets, viewWidth, viewHeight);
  const OrthographicBounds safe = OrthographicSafeView(viewWidth, viewHeight, insets);
  // World units per pixel in the safe part, carried on across the insets. With orthographicSize 5
  // and no minHalfWidth, a 400 x 1000 view with a top inset of 200 has 10 / 800 = 0.0125 units per
  // pixel, so it spans -5 to 7.5 vertically.
  const float unit = (safe.top - safe.bottom) / (viewHeight - float(insets.top + insets.bottom));
  return {safe.left - float(insets.left) * unit, safe.right + float(insets.right) * unit,
          safe.bottom - float(insets.bottom) * unit, safe.top + float(insets.top) * unit};
}

Camera::OrthographicBounds Camera::OrthographicSafeView(float viewWidth, float viewHeight,
                                                        ScreenInsets insets) const {
  insets = FitInsets(insets, viewWidth, viewHeight);
  if (fitSafeArea && !insets.None() && viewHeight > 0 && viewWidth > 0) {
    const float safeWidth = viewWidth - float(insets.left + insets.right);
    const float safeHeight = viewHeight - float(insets.top + insets.bottom);
    const float aspect = safeWidth / safeHeight;
    const float halfHeight = OrthographicHalfHeight(aspect), halfWidth = halfHeight * aspect;
    return {-halfWidth, halfWidth, -halfHeight, halfHeight};
  }
  OrthographicBounds view = OrthographicView(viewWidth, viewHeight);
  // One scale serves both axes, as the half-width is the half-height times the aspect.
  const float unit = viewHeight > 0 ? (view.top - view.bottom) / viewHeight : 0;
  return {view.left + float(insets.left) * unit, view.right - float(insets.right) * unit,
          view.bottom + float(insets.bottom) * unit, view.top - float(insets.top) * unit};
}

bool Camera::DrawsLayer(const std::string& layerName) const {
  // Without the empty test a camera with no mask would match no layer and draw nothing. Names must
  // match exactly.
  return cullingMask.empty() ||
         std::find(cullingMask.begin(), cullingMask.end(), layerName) != cullingMask.end();
}

}  // namespace engine
