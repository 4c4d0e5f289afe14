/*
 * Sets up the game's menu scene with a chosen car by writing the stored profile before the first
 * frame runs, then looks scene objects up again at each accessor call. Tests either queue a tap on
 * PLAY or switch straight to a run with BeginRun.
 */
#include "support/CarScene.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/profile/SecurePlayerPrefs.h"

namespace whirlix::testing {

// Height is ignored: (3, 7, 4) gives 5.
float Radius(engine::Vector3 point) { return std::hypot(point.x, point.z); }

CarScene::CarScene(int carIdx) {
  game.engine.LoadSceneNow("MainMenu");
  const std::string name = Row().collection.at(static_cast<std::size_t>(carIdx)).car->Name();
  auto password = [&](const char* key) {
    return game.engine.Config().GetString(std::string("profile.") + key);
  };
  // Both writes must come before the first frame, when the garage makes the car. Selection is
  // stored by index, the lock under the car's name, which is why the scene is loaded first.
  SecurePlayerPrefs::SetInt("SelectedCar", carIdx, password("KeySelectedCar"));
  SecurePlayerPrefs::SetBool(name, false, password("KeyCarLock"));
  game.RunFrames(2);  // the garage makes the car in the first frame; it starts in the second
}

int CarScene::CarCount() {
  TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  return static_cast<int>(
      game.World().FindTopLevel("Garage")->RequireComponent<Garage>().collection.size());
}

// An index outside the collection throws from at(); a negative one wraps to a huge size and throws
// too.
std::string CarScene::CarName(int idx) {
  TestEngine game;
  game.engine.LoadSceneNow("MainMenu");
  const Garage& row = game.World().FindTopLevel("Garage")->RequireComponent<Garage>();
  return row.collection.at(static_cast<std::size_t>(idx)).car->Name();
}

Garage& CarScene::Row() { return game.World().FindTopLevel("Garage")->RequireComponent<Garage>(); }
Player& CarScene::Car() { return *game.Get("/Global").RequireComponent<Global>().Player(); }
engine::Rigidbody& CarScene::Body() { return Car().GameObject().RequireComponent<engine::Rigidbody>(); }
Steering& CarScene::Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
PlatformRotation& CarScene::Platform() {
  return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
}
Ui& CarScene::Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }

void CarScene::TapPlay() { game.engine.QueueTap(game.Get("/Ui/Menu/Play")); }

// Unlike TapPlay, this takes effect at once, without running a frame.
void CarScene::BeginRun() {
  Steer().SetAiEnabled(false);
  Platform().Reset();
  Car().Reset();
}

void CarScene::ClearTrack() {
  for (const char* tag : {"Obstacle", "MetalMade"}) {
    for (engine::GameObject* object : game.World().FindGameObjectsWithTag(tag)) {
      object->SetActive(false);
    }
  }
}

}  // namespace whirlix::testing
