/*
 * Builds in code the objects the profile works with, a root with Global, a child with UserData and
 * a tagged garage, and then initialises the profile.
 */
#include "support/ProfileScene.h"

#include <utility>

#include "game/app/Global.h"
#include "game/garage/Garage.h"

namespace whirlix::testing {

ProfileScene::ProfileScene(const std::vector<std::string>& carNames, std::filesystem::path dataDir)
    : game({}, {}, std::move(dataDir)) {
  engine::World& world = game.World();
  engine::GameObject& root = world.CreateObject("Global");
  profile = &world.CreateObject("UserData", &root.Transform()).AddComponent<UserData>();
  Global& global = root.AddComponent<Global>();
  engine::GameObject& garageObject = world.CreateObject("Garage");
  garageObject.SetTag("Garage");
  Garage& garage = garageObject.AddComponent<Garage>();
  for (const std::string& name : carNames) {
    engine::GameObject& car = world.CreateObject(name);
    car.SetActive(false);
    garage.collection.push_back({&car, nullptr});
  }
  // Comes last, so that the garage's collection is already filled when the profile loads.
  profile->Init(global);
}

}  // namespace whirlix::testing
