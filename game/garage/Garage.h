#pragma once
// Garage: the row of cars and the car to drive. This outline makes the car: `GetNewCar`
// places a new copy of the selected car's template on the platform's start line.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace whirlix {

class Global;
class Player;

class Garage final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("cars", cars);
    visitor.Field("startPosition", startPosition);
  }

  void Init(Global& global);
  // A new instance of the selected car (or the first one), answered as its Player.
  Player& GetNewCar();

  // The car templates, in the order of the profile's car numbers.
  std::vector<engine::Ref<engine::GameObject>> cars;
  // Where a new car is placed, in world space.
  engine::Vector3 startPosition{0, 0.05f, -0.8f};

 private:
  engine::Ref<Global> global;
};

}  // namespace whirlix
