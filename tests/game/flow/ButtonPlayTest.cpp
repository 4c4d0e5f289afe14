// The play control of the main menu on the game scene: a run begins with the autopilot off from
// one start state (platform, obstacles, car, steering) whatever the menu left, the tutorial and
// the platform's coins by the tries recorded before the run.

#include "game/flow/ButtonPlay.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/physics/Rigidbody.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/Entity.h"
#include "game/flow/FlowScene.h"

namespace whirlix {
namespace {

using testing::FlowScene;

void TapPlay(FlowScene& scene) {
  scene.Control<ButtonPlay>("Menu/Play").OnTapReleased();
}

int CarResets(FlowScene& scene) {
  // Every reset of the car starts its engine sound again.
  return scene.Root().AudioMgr()->TimesPlayed("Engine");
}

TEST(ButtonPlay, EveryRunStartsFromTheSameStartWhateverTheMenuLeft) {
  // Behind the menu the autopilot drives, the platform turns and obstacles are knocked loose;
  // PLAY puts all of it back: the platform at the scene's orientation and speed, every
  // obstacle home and frozen, the car on the start line at rest with straight wheels, and no
  // turn pending. An intact car under the autopilot is reset too: handed over where the
  // autopilot had it, many runs began in a doorway.
  struct Case {
    int menuFrames;
    bool crashed, autopilot;
  } cases[] = {{0, false, true}, {37, false, true}, {90, true, false}, {61, false, false}};
  bool first = true;
  engine::Vector3 startPosition;
  engine::Quaternion startHeading;
  for (const Case& c : cases) {
    std::string label = std::to_string(c.menuFrames) + " frames of menu, " +
                        (c.crashed ? "crashed" : "intact") + ", autopilot " +
                        (c.autopilot ? "on" : "off");
    FlowScene scene;
    scene.LetTheCarStart();
    engine::Transform& platform = scene.Platform().Transform();
    // The scene places the platform unturned; it has turned for two frames already.
    const engine::Quaternion sceneTurn = engine::Quaternion::Identity();
    ASSERT_GT(engine::Quaternion::Angle(platform.LocalRotation(), sceneTurn), 1) << label;
    Entity& obstacle = *platform.GameObject().GetComponentsInChildren<Entity>().front();
    const engine::Vector3 home = obstacle.Transform().LocalPosition();
    scene.game.RunFrames(c.menuFrames + 1);
    scene.Steer().SetAiEnabled(c.autopilot);
    if (c.crashed) scene.Car().Crash();
    // Knocked loose by the autopilot's car, it lies elsewhere.
    auto& body = obstacle.GameObject().RequireComponent<engine::Rigidbody>();
    body.SetIsKinematic(false);
    obstacle.t = Entity::LooseSeconds;
    obstacle.Transform().SetLocalPosition(home + engine::Vector3{0.05f, 0.02f, 0});
    scene.Car().Turn(1);
    scene.Screens().Play("Show Main Menu");
    int resets = CarResets(scene);
    TapPlay(scene);

    EXPECT_EQ(CarResets(scene) - resets, 1) << label;
    EXPECT_FALSE(scene.Car().IsDead()) << label;
    EXPECT_FALSE(scene.Steer().AiEnabled()) << label;
    EXPECT_NEAR(engine::Quaternion::Angle(platform.LocalRotation(), sceneTurn), 0, 1e-3f) << label;
    EXPECT_EQ(scene.Platform().Speed(), scene.Platform().InitialSpeed()) << label;
    EXPECT_TRUE(body.IsKinematic()) << label;
    EXPECT_LE(obstacle.t, 0) << label;
    EXPECT_NEAR(engine::Vector3::Distance(obstacle.Transform().LocalPosition(), home), 0, 1e-6f)
        << label;
    engine::Transform& car = scene.Car().Transform();
    EXPECT_EQ(car.Parent(), nullptr) << label;
    EXPECT_EQ(scene.Car().SteerVal(), 0) << label;
    EXPECT_EQ(scene.Steer().Angle(), 0) << label;
    EXPECT_EQ(scene.Steer().PendingDirection(), Steering::Direction::None) << label;
    EXPECT_TRUE(scene.Steer().InputHeldForRun()) << label;
    EXPECT_EQ(scene.Car().GameObject().RequireComponent<engine::Rigidbody>().Velocity().Magnitude(),
              0)
        << label;
    if (first) {
      startPosition = car.Position();
      startHeading = car.Rotation();
      first = false;
    }
    EXPECT_NEAR(engine::Vector3::Distance(car.Position(), startPosition), 0, 1e-6f) << label;
    EXPECT_NEAR(engine::Quaternion::Angle(car.Rotation(), startHeading), 0, 1e-3f) << label;
    EXPECT_EQ(scene.Hud().TicketsCount(), 0) << label;
    EXPECT_TRUE(scene.Child("Score").ActiveSelf()) << label;
    EXPECT_EQ(scene.State(), "Hide Main Menu") << label;
  }
}

TEST(ButtonPlay, TheTutorialFollowsTheTriesRecordedBeforeTheRun) {
  struct Case {
    int recorded;
    bool tutorial;
    const char* screen;
  } cases[] = {{0, true, "Show Tutorial"}, {3, true, "Show Tutorial"}, {4, false, "Show Score"}};
  for (const Case& c : cases) {
    FlowScene scene;
    scene.RecordTries(c.recorded);
    TapPlay(scene);
    EXPECT_EQ(scene.Screens().GetBool("Show Tutorial"), c.tutorial) << c.recorded << " tries";
    EXPECT_EQ(scene.Profile().Tries(), c.recorded + 1);
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), c.screen) << c.recorded << " tries";
  }
}

TEST(ButtonPlay, ThePlatformIsResetBeforeTheTryIsCounted) {
  struct Case {
    int recorded;
    bool coinsBack;
  } cases[] = {{9, false}, {10, true}};
  for (const Case& c : cases) {
    FlowScene scene;
    scene.RecordTries(c.recorded);
    engine::Transform& coin = *scene.Platform().Transform().Find("Coins")->Children().front();
    coin.GameObject().SetActive(false);
    scene.Platform().speed = 120;
    TapPlay(scene);
    EXPECT_EQ(scene.Platform().Speed(), scene.Platform().InitialSpeed());
    EXPECT_EQ(coin.GameObject().ActiveSelf(), c.coinsBack) << c.recorded << " tries";
  }
}

}  // namespace
}  // namespace whirlix
