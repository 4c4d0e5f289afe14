#pragma once
// Test support: the game's own scene (scenes/MainMenu.json) with one car of its garage selected
// and unlocked in the stored profile, after the car's first frame; the car laps behind the menu
// under the autopilot until a run is begun.

#include <string>

#include "engine/physics/Rigidbody.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/Ui.h"
#include "game/garage/Garage.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

// World units from the platform's centre, in its plane.
float Radius(engine::Vector3 point);

struct CarScene {
  TestEngine game;
  explicit CarScene(int carIdx);

  // The number of cars in the game's garage, and the name of car `idx`.
  static int CarCount();
  static std::string CarName(int idx);

  Garage& Row();
  Player& Car();
  engine::Rigidbody& Body();
  Steering& Steer();
  PlatformRotation& Platform();
  Ui& Hud();
  float CarRadius() { return Radius(Car().Transform().Position()); }
  // Taps PLAY on the main menu through the engine's tap path (takes effect in the next frame).
  void TapPlay();
  // A run begun directly, as the play control begins one (no menu animation).
  void BeginRun();
  // Takes every obstacle off the platform: the handling is measured on an empty road.
  void ClearTrack();
};

}  // namespace whirlix::testing
