#pragma once
// Steering: turns the player's input into steering of the car, or drives the car itself when
// the autopilot is on (from the start, so the car laps behind the main menu). Input is read
// every frame; turns are applied every physics step, at most one per step. It also puts the
// car on the start line. The player steers with touches on either half of the screen, a pad's
// d-pad or left stick, or the keys of input.left and input.right (SteeringKeys.h).
//
// The object it sits on (tagged "Steering") turns about its up axis by the steering angle, as a
// visible indicator.
//
// A run's input gate (HoldInputForRun): from PLAY or RESTART nothing steers until the run's
// screen is up ("/Ui" shows the tutorial or the score), and a key, pad or finger already held
// then steers only once it has been let go and pressed again. Keys pressed while the menu
// leaves were the menu's (the arrows move its focus); they must not end a run that has not
// been seen yet.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/math/Quaternion.h"
#include "game/driving/NegativeList.h"
#include "game/driving/SteeringKeys.h"

namespace whirlix {

class Global;

class Steering final : public engine::Component {
 public:
  enum class Direction { None = 0, Left = 1, Right = 2 };

  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("checkPoints", checkPoints); }

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  bool AiEnabled() const { return aiEnabled; }
  void SetAiEnabled(bool value) { aiEnabled = value; }
  // Puts the root's current car on the start line: on the world's negative z axis at the
  // radius of the checkpoint nearest to it.
  void PositionPlayer();
  // Sets the car's height so that its box collider touches height 0.
  void PositionPlayersY();

  // A run begins: no turn pending, the indicator straight, and the input gate closed until the
  // run's screen is up and every steering input has been let go.
  void HoldInputForRun();
  // The gate is closed: input is not read.
  bool InputHeldForRun() const { return waitingForRun; }

  float Angle() const { return angle; }
  Direction PendingDirection() const { return direction; }
  // The keys that steer, from the configuration's input.left and input.right (SteeringKeys).
  const SteeringKeys& Keys() const { return keys; }

  // The checkpoints, in the order the turning platform brings them past the car.
  std::vector<engine::Ref<engine::GameObject>> checkPoints;

 private:
  // The autopilot leaves the car alone while the target is this close to its own radius.
  static constexpr float AiDeadBand = 0.04f;
  static constexpr float AiScale = 0.7f;
  static constexpr float StepDegrees = 10;
  static constexpr float MaxAngle = 45;

  void TurnLeft();
  void TurnRight();
  void HandOver();
  int GetClosestCheckPoint(const engine::GameObject& from) const;
  int GetClosestCheckPointInFrontOf(const engine::GameObject& from) const;
  void EaseBack();
  // Steering input the player holds now: a touch, a pad's side or a steering key.
  bool SteeringInputHeld() const;
  // The run's screen is up (a world without "/Ui", as a test's, has no screens to wait for).
  bool RunScreenUp() const;

  Direction direction = Direction::None;
  SteeringKeys keys;
  NegativeList<engine::Ref<engine::GameObject>> aiPoints;
  // Degrees, within -45..45.
  float angle = 0;
  engine::Quaternion origRotation;
  bool aiEnabled = true;
  bool waitingForRun = false;
  engine::Ref<engine::GameObject> ui;
  engine::Ref<engine::GameObject> platform;
  engine::Ref<Global> global;
};

}  // namespace whirlix
