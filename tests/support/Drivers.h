#pragma once
// Test support: driver bots that play the game's scene through the same keys a player holds.
//
// - IdleDriver touches nothing.
// - RandomDriver holds a random arrow key for a random time, then rests for a random time.
// - ReactiveDriver looks at the obstacles ahead of the car, as the chase camera shows them, and
//   steers into the nearest free gap of the next wall. It sees the world as it was a reaction
//   time ago, and judges where things are now the way a person does: the platform keeps
//   turning as it was, and its own car keeps sliding as it was.
//
// The bots read only what the player sees, through the engine's scene queries: the car's place
// and motion, the platform's turn, and the obstacles (by their tags and colliders) in view.
// PlayRun plays one run from the main menu to the crash.

#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "support/CarScene.h"

namespace whirlix::testing {

class Driver {
 public:
  virtual ~Driver() = default;
  // Called before every frame of the run; holds or releases the arrow keys.
  virtual void Drive(CarScene& scene) = 0;
};

class IdleDriver final : public Driver {
 public:
  void Drive(CarScene&) override {}
};

class RandomDriver final : public Driver {
 public:
  explicit RandomDriver(unsigned seed) : random(seed) {}
  void Drive(CarScene& scene) override;

 private:
  std::mt19937 random;
  int framesLeft = 0;
  int key = 0;  // 0 none, -1 left, +1 right
};

// What the driver makes of the world at one moment: its car, the platform's turn and the
// obstacles in view, in the platform's polar terms.
struct Sight {
  float time = 0;          // seconds of game time
  float carRadius = 0;     // world units from the centre
  float carSlide = 0;      // world units per second, outwards
  float spin = 0;          // degrees per second
  struct Blocker {
    float ahead;           // degrees the platform must turn to bring it to the car
    float inner, outer;    // the radii it covers
  };
  std::vector<Blocker> blockers;
};

class ReactiveDriver final : public Driver {
 public:
  explicit ReactiveDriver(float reactionSeconds)
      : reaction(reactionSeconds), trace(std::getenv("WHIRLIX_BOT_TRACE") != nullptr) {}
  void Drive(CarScene& scene) override;

  // How far ahead the chase camera shows the track, in degrees of the platform's turn.
  static constexpr float ViewDegrees = 100;

 private:
  float TargetRadius(const Sight& seen, float carRadius, float carHalfWidth, float reach);
  float reaction;
  bool trace;  // WHIRLIX_BOT_TRACE: print what it sees and does every frame
  std::deque<Sight> seen;
  std::deque<std::pair<float, int>> keys;  // the keys it held, by game time
  int committed = -1;                       // the lane it is making for
};

Sight Look(CarScene& scene);

struct RunResult {
  float seconds = 0;  // from the tap on PLAY to the crash, or to the limit
  int tickets = 0;
  int coins = 0;
  bool crashed = false;
};

// Waits `playFrame` frames behind the menu, taps PLAY and lets `driver` play until the crash or
// `limitSeconds` of the run.
RunResult PlayRun(CarScene& scene, Driver& driver, int playFrame, float limitSeconds);

}  // namespace whirlix::testing
