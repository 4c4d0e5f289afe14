#pragma once
// Entity: an obstacle on the platform. It rides the platform frozen (its body kinematic), is
// knocked loose when anything but the platform hits it, tumbles for 10 seconds and then freezes
// where it lies.

#include "engine/core/Component.h"

namespace whirlix {

class Entity final : public engine::Component {
 public:
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  // Seconds left before a loose obstacle freezes again; 0 or less: no countdown.
  float t = 0;

  static constexpr float LooseSeconds = 10;
};

}  // namespace whirlix
