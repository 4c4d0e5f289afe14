#include "support/Handling.h"

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "support/CarScene.h"

namespace whirlix::testing {
namespace {

// Frames at rest on the start line before the key goes down, and after it comes up: time
// enough for any car to stop.
constexpr int RestFrames = 30;
constexpr int AfterFrames = 90;
// A car that stays this close to where it ends has stopped (a hundredth of a car's width).
constexpr float StoppedWithin = 0.0005f;

void BeginOnEmptyRoad(CarScene& scene) {
  scene.ClearTrack();
  scene.BeginRun();
  scene.game.RunFrames(RestFrames);
}

// World units per second towards the platform's centre.
float InwardSpeed(CarScene& scene) {
  engine::Vector3 p = scene.Car().Transform().Position();
  engine::Vector3 v = scene.Body().Velocity();
  float r = Radius(p);
  return r > 0 ? -(v.x * p.x + v.z * p.z) / r : 0;
}

}  // namespace

Tap MeasureTap(int carIdx, int frames) {
  CarScene scene(carIdx);
  BeginOnEmptyRoad(scene);
  const float start = scene.CarRadius();
  engine::Input& input = scene.game.engine.Input();
  input.SetKey(engine::KeyCode::LeftArrow, true);
  scene.game.RunFrames(frames);
  input.SetKey(engine::KeyCode::LeftArrow, false);
  const float released = scene.CarRadius();
  std::vector<float> after;
  for (int i = 0; i < AfterFrames; ++i) {
    scene.game.RunFrames(1);
    after.push_back(scene.CarRadius());
  }
  const float end = after.back();
  Tap tap;
  tap.moved = start - end;
  tap.drift = released - end;
  int last = 0;
  for (int i = 0; i < AfterFrames; ++i) {
    if (std::fabs(after[static_cast<std::size_t>(i)] - end) > StoppedWithin) last = i + 1;
  }
  tap.settleSeconds = static_cast<float>(last) / 60.0f;
  return tap;
}

SteadySlide MeasureSteadySlide(int carIdx) {
  // Long enough to settle, short enough to stay clear of the hub from any start line.
  constexpr int HoldFrames = 48;
  CarScene scene(carIdx);
  BeginOnEmptyRoad(scene);
  engine::Input& input = scene.game.engine.Input();
  input.SetKey(engine::KeyCode::LeftArrow, true);
  std::vector<float> speeds;
  for (int i = 0; i < HoldFrames && !scene.Car().IsDead(); ++i) {
    scene.game.RunFrames(1);
    speeds.push_back(InwardSpeed(scene));
  }
  input.SetKey(engine::KeyCode::LeftArrow, false);
  SteadySlide slide;
  if (speeds.empty()) return slide;
  // The mean of the last 0.4 s: frames and physics steps do not line up, so one frame's speed
  // may come from a step with a turn or without.
  const std::size_t from = speeds.size() > 24 ? speeds.size() - 24 : 0;
  for (std::size_t i = from; i < speeds.size(); ++i) slide.speed += speeds[i];
  slide.speed /= static_cast<float>(speeds.size() - from);
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    if (speeds[i] >= 0.9f * slide.speed) {
      slide.reachSeconds = static_cast<float>(i + 1) / 60.0f;
      break;
    }
  }
  return slide;
}

}  // namespace whirlix::testing
