/*
 * Recomputes the camera's whole pose every frame from the screen's aspect, so a resized window is
 * reframed on the next update. Update settles the crash state first, because Frame then uses it to
 * offset the position. Between frames only the crash flag, its clock and the crash point are
 * carried over; the pose itself never accumulates. Start has to find the root and the steering
 * before FollowCrash can read them.
 */
#include "game/driving/ChaseCamera.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

namespace {

ChaseFraming Blend(const ChaseFraming& a, const ChaseFraming& b, float t) {
  // Angles are mixed as plain numbers, not the short way round: headings 350 and 10 meet halfway
  // at 180, not 0.
  auto mix = [t](float x, float y) { return x + (y - x) * t; };
  ChaseFraming out;
  out.aspect = mix(a.aspect, b.aspect);
  out.target = a.target + (b.target - a.target) * t;
  out.distance = mix(a.distance, b.distance);
  out.heading = mix(a.heading, b.heading);
  out.pitch = mix(a.pitch, b.pitch);
  out.fieldOfView = mix(a.fieldOfView, b.fieldOfView);
  return out;
}

// The framing for that aspect: the nearest framings blended by the logarithm of the aspect.
ChaseFraming FramingFor(const std::vector<ChaseFraming>& framings, float aspect) {
  // Past this test, and with the list in increasing order, the loop's match has a.aspect <= aspect
  // < b.aspect, so t stays in [0, 1) and the divisor is not zero.
  if (aspect <= framings.front().aspect) return framings.front();
  for (std::size_t i = 1; i < framings.size(); ++i) {
    const ChaseFraming& a = framings[i - 1];
    const ChaseFraming& b = framings[i];
    if (aspect < b.aspect) {
      // Between framings at 0.5 and 2, an aspect of 1 gives log 2 / log 4 = 0.5; a linear blend
      // would give a third.
      float t = std::log(aspect / a.aspect) / std::log(b.aspect / a.aspect);
      return Blend(a, b, t);
    }
  }
  return framings.back();
}

}  // namespace

ChaseCamera::Placement ChaseCamera::PlacementFor(float aspect) const {
  if (framings.empty()) {
    throw std::logic_error("object \"" + GameObject().Path() + "\": ChaseCamera has no framings");
  }
  ChaseFraming framing = FramingFor(framings, aspect);
  Placement placement;
  placement.rotation = engine::Quaternion::Euler(framing.pitch, framing.heading, 0);
  // Backs away from the target along the view direction, which keeps the target in the centre of
  // the view.
  placement.position = framing.target - placement.rotation * engine::Vector3::Forward() * framing.distance;
  placement.fieldOfView = framing.fieldOfView;
  // Narrower than the first framing: the same half-width at unit distance, as there.
  const float first = framings.front().aspect;
  if (aspect > 0 && aspect < first) {
    // Half-width is tan(fov / 2) * aspect. With a first aspect of 0.5 and 60 degrees, a screen of
    // 0.25 doubles the tangent to about 1.155, giving about 98 degrees.
    float halfTan = std::tan(framing.fieldOfView * 0.5f * engine::Mathf::Deg2Rad) * first / aspect;
    placement.fieldOfView = 2 * std::atan(halfTan) * engine::Mathf::Rad2Deg;
  }
  return placement;
}

void ChaseCamera::Start() {
  global = &RequireAt<Global>(World(), "/Global", "ChaseCamera");
  steering = &RequireTagged(World(), "Steering", "ChaseCamera").RequireComponent<Steering>();
  Frame();
}

void ChaseCamera::Update() {
  FollowCrash();
  Frame();
}

// A crash counts from the first frame the player's own car is wrecked; a new run, a new car
// or the autopilot ends the beat.
void ChaseCamera::FollowCrash() {
  Player* car = global->Player();
  bool wrecked = car && car->IsDead() && steering && !steering->AiEnabled();
  if (!wrecked) {
    crashed = false;
    return;
  }
  // The clock reads zero on this first wrecked frame and advances from the next.
  if (!crashed) {
    crashed = true;
    sinceCrash = 0;
    crashPoint = car->Transform().Position();
    return;
  }
  sinceCrash += Engine().Time().DeltaTime();
}

float ChaseCamera::ScreenAspect() const {
  const engine::Input& input = Engine().Input();
  if (input.ScreenWidth() <= 0 || input.ScreenHeight() <= 0) return 16.0f / 9.0f;
  return static_cast<float>(input.ScreenWidth()) / static_cast<float>(input.ScreenHeight());
}

void ChaseCamera::Frame() {
  Placement placement = PlacementFor(ScreenAspect());
  engine::Vector3 position = placement.position;
  if (crashed) {
    position = position + (crashPoint - position) * beat.Zoom(sinceCrash);
    engine::Vector2 shake = beat.Shake(sinceCrash);
    // Shake is turned into the camera's own axes, so it moves across the picture, not in depth.
    position = position + placement.rotation * engine::Vector3{shake.x, shake.y, 0};
  }
  engine::Transform& transform = Transform();
  transform.SetPosition(position);
  transform.SetRotation(placement.rotation);
  if (engine::Camera* camera = GameObject().GetComponent<engine::Camera>()) {
    camera->fieldOfView = placement.fieldOfView;
  }
}

bool ChaseCamera::Sees(engine::Vector3 world) const {
  const engine::Camera* camera = GameObject().GetComponent<engine::Camera>();
  const engine::Input& input = Engine().Input();
  if (!camera) return false;
  int width = input.ScreenWidth(), height = input.ScreenHeight();
  engine::Vector3 point = camera->WorldToScreenPoint(world, width, height);
  // Depth is tested too, since a point behind the camera can still project inside the screen's
  // edges.
  return point.z > 0 && point.x >= 0 && point.x <= width && point.y >= 0 && point.y <= height;
}

}  // namespace whirlix
