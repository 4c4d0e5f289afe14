#pragma once
// PlatformRotation: turns the platform ("Base/Platform") about the world's up axis every
// frame, speeds it up at each scored checkpoint, slows it to a crawl at a crash and restores
// it when a run begins. It also gives the speed in miles per hour and sets the audio pitch.

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"

namespace whirlix {

class Global;

class PlatformRotation final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("speed", speed); }

  void Start() override;
  void Update() override;

  float Speed() const { return speed; }
  float InitialSpeed() const { return initialSpeed; }
  // 60 at the starting speed, a quarter of a mile per hour more per degree per second above
  // it, truncated toward zero.
  int Mph() const;
  // This frame's turn: speed x frame duration degrees about the up axis.
  engine::Quaternion Rotation() const;

  // One checkpoint's speed step, and the matching audio pitch.
  void IncreaseSpeed();
  // The car crashed: turn slowly behind the results, at normal pitch.
  void GameOver();
  // A run begins: the starting speed and orientation again, every obstacle back in its place,
  // and every tenth try the coins come back.
  void Reset();

  // Degrees per second. Every checkpoint scored adds 5 below 100 and 1 from there on, so the
  // game gets harder quickly at first and then creeps.
  float speed = 50;

 private:
  // The pitch rises by 0.0025 per degree per second above the starting speed.
  static constexpr float PitchPerDegree = 0.0025f;
  static constexpr float GameOverSpeed = 10;

  float initialSpeed = 0;
  // The orientation the scene gave the platform; every run starts from it, so the course ahead
  // of the car does not depend on how long the platform turned behind the menu.
  engine::Quaternion startRotation;
  engine::Ref<Global> global;
};

}  // namespace whirlix
