#pragma once
// The driving tests' fixture: a small track scene (tests/data/game-driving/scenes/Track.json) or
// the game scene, with the car made by the garage and started.

#include <string>

#include "engine/physics/Rigidbody.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "support/TestEngine.h"

namespace whirlix {

// A scene with the Roadster from its garage, after the car's first frame. "Track" is the small
// fixture: one gate 22.5 degrees ahead of the start line (radius 0.55), two coins at 30 and 40
// degrees, a barrel and a cone parked off the car's way.
struct DrivingScene {
  testing::TestEngine game{{testing::TestData("game-driving")}};
  explicit DrivingScene(const std::string& name = "Track") {
    game.engine.LoadSceneNow(name);
    game.RunFrames(2);  // the garage makes the car in the first frame; it starts in the second
  }
  // A run under the player's hands, as the HUD's play button begins one.
  void BeginRun() {
    Steer().SetAiEnabled(false);
    Platform().Reset();
    Car().Reset();
  }
  Global& Root() { return game.Get("/Global").RequireComponent<Global>(); }
  Player& Car() { return *Root().Player(); }
  engine::Transform& CarTransform() { return Car().Transform(); }
  engine::Rigidbody& Body() { return Car().GameObject().RequireComponent<engine::Rigidbody>(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  AudioMgr& Audio() { return *Root().AudioMgr(); }
  Ui& Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }
  void Hold(engine::KeyCode key, bool held) { game.engine.Input().SetKey(key, held); }
  // Puts `object` against the car's nose, a couple of millimetres into it.
  void PlaceAtNose(engine::GameObject& object) {
    engine::Transform& car = Car().Transform();
    engine::Vector3 nose = car.Position() + car.Forward() * 0.068f;
    object.Transform().SetPosition({nose.x, 0.02f, nose.z});
  }
  // Runs frames until the car is dead, at most `limit`; answers whether it died.
  bool RunUntilCrash(int limit) {
    for (int i = 0; i < limit && !Car().IsDead(); ++i) game.RunFrames(1);
    return Car().IsDead();
  }
};

}  // namespace whirlix
