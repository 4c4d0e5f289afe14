#pragma once
// Player: the car on the platform. This outline carries the state the rest of the game reads
// (crashed, the autopilot switch); the driving itself comes with the physics.

#include "engine/core/Component.h"

namespace whirlix {

class Player final : public engine::Component {
 public:
  bool IsDead() const { return dead; }
  bool AiEnabled() const { return aiEnabled; }
  void SetAiEnabled(bool value) { aiEnabled = value; }

 private:
  bool dead = false;
  // The car drives itself behind the main menu.
  bool aiEnabled = true;
};

}  // namespace whirlix
