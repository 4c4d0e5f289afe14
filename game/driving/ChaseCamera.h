#pragma once
// ChaseCamera: frames the chase camera ("Cameras/Chase") for the screen's shape every frame,
// and gives a crash of the player's car a beat.
//
// Framing. A perspective camera keeps its vertical field of view at every screen shape, so one
// placement cannot serve a phone held upright and a wide monitor: upright, the road ahead would
// fall off the sides. The scene gives a few framings, each for one aspect (width / height):
// the point on the ground the camera looks at, its distance, heading, pitch and vertical field
// of view. The camera takes the framing of the screen's aspect, blended between the two nearest
// (by the logarithm of the aspect, so 1:2 and 2:1 are as far from 1:1), the first or last one
// beyond them, and on a screen narrower than the first it widens the field of view so that the
// view stays as wide as there. docs/look.md gives what each framing shows, measured.
//
// Crash beat. When the player's car crashes during a run (not under the autopilot), the camera
// shakes briefly and moves a little towards the place of the crash (CrashBeat), then holds
// still: the wreck turns away with the platform and is not followed. When the car is no longer
// wrecked, or the autopilot has it again, the camera is back on its framing at once.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "game/driving/CrashBeat.h"

namespace whirlix {

class Global;
class Steering;

// One placement of the chase camera, for screens of one aspect.
struct ChaseFraming {
  float aspect = 16.0f / 9.0f;  // width / height
  // The point the camera looks at, in world units.
  engine::Vector3 target = {0, 0, -0.5f};
  float distance = 1;  // world units from the camera to target
  // Degrees: the heading (0 looks along +z, 90 along +x, the car's way), the pitch (positive
  // looks down) and the vertical field of view.
  float heading = 90;
  float pitch = 20;
  float fieldOfView = 55;

  void Fields(engine::FieldVisitor& visitor) {
    visitor.Field("aspect", aspect);
    visitor.Field("target", target);
    visitor.Field("distance", distance);
    visitor.Field("heading", heading);
    visitor.Field("pitch", pitch);
    visitor.Field("fieldOfView", fieldOfView);
  }
};

class ChaseCamera final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("framings", framings);
    beat.Fields(visitor);
  }

  void Start() override;
  void Update() override;

  // The placement for a screen of that aspect (width / height). The scene's framings must be
  // listed by increasing aspect.
  struct Placement {
    engine::Vector3 position;
    engine::Quaternion rotation;
    float fieldOfView = 55;
  };
  Placement PlacementFor(float aspect) const;

  // Whether a world point shows on the screen through this camera as it is now (in front of
  // it and within the screen's edges).
  bool Sees(engine::Vector3 world) const;
  // Seconds since the player's car crashed, while the beat runs or holds; negative otherwise.
  float SecondsSinceCrash() const { return crashed ? sinceCrash : -1; }

  // By increasing aspect; at least one.
  std::vector<ChaseFraming> framings;
  CrashBeat beat;

 private:
  void Frame();
  void FollowCrash();
  float ScreenAspect() const;

  engine::Ref<Global> global;
  engine::Ref<Steering> steering;
  bool crashed = false;
  float sinceCrash = 0;
  // Where the car was when it crashed; the beat moves towards it, not after the wreck.
  engine::Vector3 crashPoint;
};

}  // namespace whirlix
