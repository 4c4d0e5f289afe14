#pragma once
// Garage: the row of cars and the car to drive. This outline makes the car: `GetNewCar`
// places a new copy of the selected car's template on the platform's start line.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace whirlix {

class Global;
class Player;

// One car of the garage: its template and the control shown while it is focused and locked.
// Its index in the collection is the car's number everywhere (the profile's SelectedCar and
// lock flags use the same numbering).
struct CarAction {
  engine::Ref<engine::GameObject> car;
  engine::Ref<engine::GameObject> action;

  void Fields(engine::FieldVisitor& visitor) {
    visitor.Field("car", car);
    visitor.Field("action", action);
  }
};

class Garage final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("collection", collection);
  }

  void Init(Global& global);
  // A new instance of the selected car, at its template's own placement, answered as its
  // Player.
  Player& GetNewCar();

  std::vector<CarAction> collection;

 private:
  engine::Ref<Global> global;
};

}  // namespace whirlix
