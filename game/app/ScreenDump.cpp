#include "game/app/ScreenDump.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/services/DesktopAdverts.h"

namespace whirlix {
namespace {

using Json = nlohmann::ordered_json;

// A rectangle on the screen in pixels from the bottom left, grown point by point.
struct Span {
  float left = 1e30f, bottom = 1e30f, right = -1e30f, top = -1e30f;
  bool Empty() const { return right < left; }
  void Add(engine::Vector3 point) {
    left = std::min(left, point.x);
    right = std::max(right, point.x);
    bottom = std::min(bottom, point.y);
    top = std::max(top, point.y);
  }
};

// The screen points of the corners of a box (centre and size in the object's own units).
void AddBox(Span& span, const engine::Transform& at, engine::Vector3 centre, engine::Vector3 size,
            const engine::Camera& camera, const engine::Input& input) {
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vector3 local{centre.x + size.x * ((corner & 1) ? 0.5f : -0.5f),
                                centre.y + size.y * ((corner & 2) ? 0.5f : -0.5f),
                                centre.z + size.z * ((corner & 4) ? 0.5f : -0.5f)};
    span.Add(camera.WorldToScreenPoint(at.TransformPoint(local), input.ScreenWidth(),
                                       input.ScreenHeight(), input.SafeInsets()));
  }
}

// The screen points around a cylinder (its axis the local y): the rims of both ends, as a
// polygon drawn just outside each circle, so that a disc turned in the screen's plane (the
// steering wheel) measures as round, not as its turned bounding box.
void AddCylinder(Span& span, const engine::Transform& at, engine::Vector3 centre,
                 engine::Vector3 size, const engine::Camera& camera, const engine::Input& input) {
  constexpr int Sides = 64;
  const float outside = 1 / std::cos(engine::Mathf::Pi / Sides);
  for (int end = 0; end < 2; ++end) {
    for (int side = 0; side < Sides; ++side) {
      const float angle = 2 * engine::Mathf::Pi * float(side) / Sides;
      const engine::Vector3 local{centre.x + size.x * 0.5f * outside * std::cos(angle),
                                  centre.y + size.y * (end ? 0.5f : -0.5f),
                                  centre.z + size.z * 0.5f * outside * std::sin(angle)};
      span.Add(camera.WorldToScreenPoint(at.TransformPoint(local), input.ScreenWidth(),
                                         input.ScreenHeight(), input.SafeInsets()));
    }
  }
}

// What the object itself shows and takes taps on, through `camera`.
Span OwnSpan(const engine::GameObject& object, const engine::Camera& camera,
             const engine::Input& input) {
  Span span;
  for (const engine::MeshRenderer* mesh : object.GetComponents<engine::MeshRenderer>()) {
    if (!mesh->Enabled()) continue;
    if (mesh->mesh == "Cylinder")
      AddCylinder(span, object.Transform(), mesh->center, mesh->size, camera, input);
    else
      AddBox(span, object.Transform(), mesh->center, mesh->size, camera, input);
  }
  if (const auto* box = object.GetComponent<engine::BoxCollider>(); box && box->Enabled()) {
    AddBox(span, object.Transform(), box->center, box->size, camera, input);
  }
  return span;
}

void AddSpans(const engine::GameObject& object, const engine::Camera& camera,
              const engine::Input& input, Json& into) {
  if (!object.ActiveInHierarchy()) return;
  const Span span = OwnSpan(object, camera, input);
  if (!span.Empty()) into[object.Path()] = {span.left, span.bottom, span.right, span.top};
  for (const engine::Transform* child : object.Transform().Children()) {
    AddSpans(child->GameObject(), camera, input, into);
  }
}

}  // namespace

Json ScreenDump(engine::Engine& engine) {
  const engine::Input& input = engine.Input();
  const engine::ScreenInsets insets = input.SafeInsets();
  const engine::ScreenRect safe = input.SafeArea();
  Json screen = {{"width", input.ScreenWidth()},
                 {"height", input.ScreenHeight()},
                 {"insets", {insets.top, insets.right, insets.bottom, insets.left}},
                 {"safeArea", {safe.x, safe.y, safe.width, safe.height}},
                 {"hud", Json::object()},
                 {"advertClose", nullptr}};
  engine::World& world = engine.World();
  engine::GameObject* hud = world.Find("/Ui");
  // Through the frontmost camera of the HUD that is on: its own, or the privacy page's, which
  // takes over while the page is open.
  const engine::Camera* camera = nullptr;
  if (hud && hud->ActiveInHierarchy()) {
    for (const engine::Camera* each : hud->GetComponentsInChildren<engine::Camera>()) {
      if (each->IsActiveAndEnabled() && (!camera || each->depth > camera->depth)) camera = each;
    }
  }
  if (camera) {
    // What the camera looks at: the object it stands in (the HUD, or the page).
    const engine::Transform* parent = camera->Transform().Parent();
    const engine::GameObject& shown =
        &camera->GameObject() == hud || !parent ? *hud : parent->GameObject();
    AddSpans(shown, *camera, input, screen["hud"]);
    // The steering wheel is drawn by the HUD's camera from outside "/Ui".
    engine::GameObject* wheel = world.FindWithTag("Steering");
    if (wheel && &shown == hud && !wheel->Transform().IsChildOf(hud->Transform()))
      AddSpans(*wheel, *camera, input, screen["hud"]);
  }
  // The interstitial's close control, through the advert's own camera.
  if (auto* close = world.FindObjectOfType<engine::DesktopAdvertClose>()) {
    engine::GameObject& cover = close->GameObject().Transform().Parent()->GameObject();
    engine::Transform* eye = cover.Transform().Find("Camera");
    const engine::Camera* camera = eye ? eye->GameObject().GetComponent<engine::Camera>() : nullptr;
    if (camera) {
      const Span span = OwnSpan(close->GameObject(), *camera, input);
      if (!span.Empty()) screen["advertClose"] = {span.left, span.bottom, span.right, span.top};
    }
  }
  return screen;
}

}  // namespace whirlix
