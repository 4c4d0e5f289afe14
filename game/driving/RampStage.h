#pragma once
// RampStage: a group of track objects that come into play as a run's tickets grow, so that the
// first laps teach and the later ones test. Its children are the stage's objects: barriers that
// narrow a doorway, loose obstacles, bonus coins. Outside a run (the autopilot driving behind the
// menu, or the garage's new car) and at the start of every run they are all out of play; once
// the run's tickets reach `tickets`, each child comes into play the first time the platform
// carries it through the sector behind the car that no camera of the run shows, so nothing
// appears before the player's eyes or on top of the car. A child comes into play once a run: a
// bonus coin taken stays taken until the next run.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Vector3.h"

namespace whirlix {

class ChaseCamera;
class Global;
class Steering;
class Ui;

class RampStage final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("tickets", tickets);
    visitor.Field("hiddenFrom", hiddenFrom);
    visitor.Field("hiddenTo", hiddenTo);
  }

  void Start() override;
  void Update() override;

  // The run's tickets from which the stage's objects come into play.
  int tickets = 0;
  // The hidden sector, in degrees of the platform's turn ahead of the car (negative: already
  // passed): a child comes into play only while its centre lies between the two.
  float hiddenFrom = -150;
  float hiddenTo = -55;

  // Degrees the platform must still turn to bring a world point to the car's line (the world's
  // negative z axis); negative for points already passed, within -180..180.
  static float DegreesAhead(float x, float z);

 private:
  void TakeAllOutOfPlay();
  // Whether any of an object at `at` would show through the run's chase camera.
  bool InSight(engine::Vector3 at) const;

  engine::Ref<Global> global;
  engine::Ref<Steering> steering;
  engine::Ref<Ui> ui;
  engine::Ref<ChaseCamera> chaseCamera;
  // The tries count of the run the stage last saw: a new count is a new run.
  int seenTries = -1;
  // Per child: already brought into play in this run.
  std::vector<bool> placed;
  bool anyInPlay = false;
};

}  // namespace whirlix
