/*
 * Matches a pointer release with the press before it and queues a tap when both pick the same
 * collider. Pick casts a ray through one camera after another; TapPointOf goes the other way, from
 * an object to a screen point, and has Pick confirm it. The pressed collider is kept between
 * frames, so RouteTaps must run in the frames that carry the pointer's Down and Up flags.
 */
#include "engine/input/TapRouter.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace engine {
namespace {

// Active cameras, topmost (drawn last) first; among equal depths the later in the world wins.
void CamerasTopmostFirst(World& world, std::vector<Camera*>& out) {
  out.clear();
  world.ForEachComponent([&](Component& component) {
    if (auto* camera = dynamic_cast<Camera*>(&component); camera && camera->IsActiveAndEnabled() &&
        !camera->targetTexture) {
      out.push_back(camera);
    }
  });
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth > b->depth; });
}

// An empty list means all layers, and an unknown name adds no bit. Indices 0 and 3 give 1 | 8 = 9.
int MaskOf(const Camera& camera, const Layers& layers) {
  if (camera.cullingMask.empty()) return ~0;
  int mask = 0;
  for (const std::string& name : camera.cullingMask) {
    if (auto index = layers.IndexOf(name)) mask |= 1 << *index;
  }
  return mask;
}

// The viewport holds x, y, width and height as fractions of the screen: {0.5, 0, 0.5, 1} at 1280
// by 720 takes x from 640 up to, but not including, 1280.
bool InsideView(const Camera& camera, Vector2 point, int width, int height) {
  if (camera.viewport.size() != 4) return point.x >= 0 && point.y >= 0 && point.x < width && point.y < height;
  float x0 = camera.viewport[0] * width, y0 = camera.viewport[1] * height;
  return point.x >= x0 && point.y >= y0 && point.x < x0 + camera.viewport[2] * width &&
         point.y < y0 + camera.viewport[3] * height;
}

}  // namespace

Collider* TapRouter::Pick(Engine& engine, Vector2 screenPoint) const {
  Physics* physics = engine.GetModule<Physics>();
  if (!physics) return nullptr;
  const Input& input = engine.Input();
  thread_local std::vector<Camera*> cameras;
  CamerasTopmostFirst(engine.World(), cameras);
  for (Camera* camera : cameras) {
    if (!InsideView(*camera, screenPoint, input.ScreenWidth(), input.ScreenHeight())) continue;
    Ray ray = camera->ScreenPointToRay(screenPoint, input.ScreenWidth(), input.ScreenHeight(),
                                       camera->targetTexture ? ScreenInsets{} : input.SafeInsets());
    auto hit = physics->Raycast(ray.origin, ray.direction, camera->farClipPlane,
                                MaskOf(*camera, engine.Layers()));
    // A miss falls through to the next camera, so an upper camera blocks only where it has a
    // collider.
    if (!hit || !hit->collider) continue;
    if (!hit->collider->IsActiveAndEnabled()) continue;
    return hit->collider;
  }
  return nullptr;
}

void TapRouter::RouteTaps(Engine& engine) {
  // The pointer as it is, held or not: a screen that holds the input takes its taps here, on
  // its own colliders, which are the frontmost.
  UnheldInput pointer = engine.Input().Unheld();
  Vector2 position = engine.Input().MousePosition();
  // Handled before the release, so a press and release within one frame can still tap. A press on
  // nothing stores null, which is why the release below tests for null before comparing.
  if (pointer.GetMouseButtonDown()) pressed = Pick(engine, position);
  if (pointer.GetMouseButtonUp()) {
    Collider* released = Pick(engine, position);
    if (released && released == pressed.Get()) engine.QueueTap(released->GameObject());
    pressed.Reset();
  }
}

std::optional<Vector2> TapRouter::TapPointOf(Engine& engine, const GameObject& object) const {
  const auto* collider = object.GetComponent<Collider>();
  if (!collider || !object.ActiveInHierarchy()) return std::nullopt;
  const Input& input = engine.Input();
  Vector3 centre = object.Transform().TransformPoint(collider->center);
  // Not shared with Pick, which refills its own list while this loop is still running.
  std::vector<Camera*> cameras;
  CamerasTopmostFirst(engine.World(), cameras);
  std::string layer = engine.Layers().NameOf(object.Layer());
  for (Camera* camera : cameras) {
    if (!camera->DrawsLayer(layer)) continue;
    Vector3 screen = camera->WorldToScreenPoint(centre, input.ScreenWidth(), input.ScreenHeight(),
                                                input.SafeInsets());
    Vector2 point{screen.x, screen.y};
    if (screen.z <= 0 || !InsideView(*camera, point, input.ScreenWidth(), input.ScreenHeight())) continue;
    // Another collider may cover the centre, or a higher camera may take the point; a tap there
    // would then miss this object.
    if (Pick(engine, point) != collider) continue;
    return Vector2{point.x, static_cast<float>(input.ScreenHeight()) - point.y};
  }
  return std::nullopt;
}

}  // namespace engine
