// The track's ramp on the game scene: the stages' objects stay out of play behind the menu and
// at the start of every run, and come into play only once the run has their tickets, each out of
// the player's sight, behind the car.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/app/Global.h"
#include "game/driving/ChaseCamera.h"
#include "game/driving/RampStage.h"
#include "game/profile/UserData.h"
#include "support/CarScene.h"

namespace whirlix {
namespace {

using testing::CarScene;

struct Stage {
  RampStage* ramp;
  std::vector<engine::Transform*> objects;
};

std::vector<Stage> Stages(CarScene& scene) {
  std::vector<Stage> stages;
  for (engine::Transform* child : scene.game.Get("/Base/Platform").Transform().Children()) {
    if (auto* ramp = child->GameObject().GetComponent<RampStage>()) {
      stages.push_back({ramp, child->Children()});
    }
  }
  return stages;
}

int InPlay(const std::vector<Stage>& stages) {
  int count = 0;
  for (const Stage& stage : stages) {
    for (engine::Transform* object : stage.objects) count += object->GameObject().ActiveSelf() ? 1 : 0;
  }
  return count;
}

// The car held in the air above the track, out of reach of everything on it, so that the
// platform can turn under a run for as long as the test needs.
void HoldCarAboveTheTrack(CarScene& scene) {
  scene.Car().Transform().SetPosition({0, 0.5f, -0.5f});
  scene.Body().SetVelocity({0, 0, 0});
  scene.Body().SetConstraints(engine::RigidbodyConstraints::FreezeAll);
}

TEST(TrackRampPlayTest, StagesComeIntoPlayWithTheTicketsOutOfSightAndLeaveAtTheNextRun) {
  CarScene scene(0);
  std::vector<Stage> stages = Stages(scene);
  ASSERT_GE(stages.size(), 3u) << "the track has no ramp";
  scene.game.RunFrames(600);  // ten seconds of the autopilot behind the menu
  EXPECT_EQ(InPlay(stages), 0) << "stage objects in play behind the menu";

  scene.TapPlay();
  scene.game.RunFrames(2);
  ASSERT_FALSE(scene.Steer().AiEnabled());
  HoldCarAboveTheTrack(scene);
  int lastStage = 0;
  for (const Stage& stage : stages) lastStage = std::max(lastStage, stage.ramp->tickets);
  // Tickets one at a time: a stage's objects must wait for its tickets, then come in one by one
  // as the platform carries each through the hidden sector.
  const auto& chase = scene.game.Get("/Cameras/Chase").RequireComponent<ChaseCamera>();
  std::map<engine::Transform*, bool> seen;
  for (int tickets = 1; tickets <= lastStage; ++tickets) {
    scene.Hud().IncreaseScore();
    for (int frame = 0; frame < 60 * 8; ++frame) {  // more than a lap at 50 degrees per second
      scene.game.RunFrames(1);
      for (const Stage& stage : stages) {
        for (engine::Transform* object : stage.objects) {
          bool active = object->GameObject().ActiveSelf();
          if (!active || seen[object]) continue;
          seen[object] = true;
          engine::Vector3 at = object->Position();
          float ahead = RampStage::DegreesAhead(at.x, at.z);
          EXPECT_GE(tickets, stage.ramp->tickets) << object->GameObject().Path() << " came early";
          EXPECT_TRUE(ahead >= stage.ramp->hiddenFrom && ahead <= stage.ramp->hiddenTo + 1)
              << object->GameObject().Path() << " came into play " << ahead << " degrees ahead";
          EXPECT_FALSE(chase.Sees(at)) << object->GameObject().Path() << " came into play in sight";
        }
      }
    }
  }
  int total = 0;
  for (const Stage& stage : stages) total += static_cast<int>(stage.objects.size());
  EXPECT_FALSE(scene.Car().IsDead()) << "the car held above the track crashed";
  for (const Stage& stage : stages) {
    for (engine::Transform* object : stage.objects) {
      engine::Vector3 at = object->Position();
      EXPECT_TRUE(object->GameObject().ActiveSelf())
          << object->GameObject().Path() << " never came into play (now " << RampStage::DegreesAhead(at.x, at.z)
          << " degrees ahead, " << (chase.Sees(at) ? "in sight" : "out of sight") << ")";
    }
  }
  EXPECT_EQ(InPlay(stages), total) << "every stage's objects are in play by its last stage";

  // A new run (its try counted) starts from the first lap's track again.
  scene.game.Get("/Global").RequireComponent<Global>().UserData()->IncreaseTries();
  scene.game.RunFrames(1);
  for (const Stage& stage : stages) {
    for (engine::Transform* object : stage.objects) {
      EXPECT_FALSE(object->GameObject().ActiveSelf()) << object->GameObject().Path() << " still in play";
    }
  }
}

}  // namespace
}  // namespace whirlix
