#include "game/garage/Garage.h"

#include <stdexcept>

#include "engine/core/World.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "game/profile/UserData.h"

namespace whirlix {

void Garage::Init(Global& root) { global = &root; }

Player& Garage::GetNewCar() {
  if (collection.empty()) {
    throw std::logic_error("object \"" + GameObject().Path() + "\": Garage has no cars");
  }
  int selected = global ? global->UserData()->SelectedCar() : 0;
  if (selected < 0 || selected >= static_cast<int>(collection.size())) selected = 0;
  engine::GameObject* model = collection[static_cast<std::size_t>(selected)].car.Get();
  if (!model) throw std::logic_error("object \"" + GameObject().Path() + "\": a car template is missing");
  engine::GameObject& car = World().Instantiate(*model);
  return car.RequireComponent<Player>();
}

}  // namespace whirlix
