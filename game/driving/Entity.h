#pragma once
// Entity: an obstacle on the platform. It rides the platform frozen (its body kinematic), is
// knocked loose when anything but the platform hits it, tumbles for 10 seconds and then freezes
// where it lies.

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace whirlix {

class Entity final : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // A run begins: back where the scene placed it on the platform, frozen, at rest, so that
  // every run meets the same course whatever the autopilot knocked loose behind the menu.
  void GoHome();

  // Seconds left before a loose obstacle freezes again; 0 or less: no countdown.
  float t = 0;

  static constexpr float LooseSeconds = 10;

 private:
  // The place the scene gave it, below its parent (the platform, which turns).
  engine::Vector3 homePosition;
  engine::Quaternion homeRotation;
  bool homeKnown = false;
};

}  // namespace whirlix
