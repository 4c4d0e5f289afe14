// The play control of the main menu on the game scene: a run begins with the autopilot off, the
// car reset only when it needs it, the tutorial and the platform's coins by the tries recorded
// before the run.

#include "game/flow/ButtonPlay.h"

#include <gtest/gtest.h>

#include <string>

#include "game/audio/AudioMgr.h"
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

TEST(ButtonPlay, RightAfterStartUpARunBeginsWhereTheCarIs) {
  FlowScene scene;
  ASSERT_TRUE(scene.Steer().AiEnabled()) << "the car drives itself behind the menu";
  int resets = CarResets(scene);
  TapPlay(scene);
  EXPECT_EQ(CarResets(scene), resets) << "an intact car under the autopilot is not reset";
  EXPECT_FALSE(scene.Steer().AiEnabled());
  EXPECT_EQ(scene.Hud().TicketsCount(), 0);
  EXPECT_TRUE(scene.Child("Score").ActiveSelf());
  EXPECT_EQ(scene.Profile().Tries(), 1);
  EXPECT_EQ(scene.State(), "Hide Main Menu");
}

TEST(ButtonPlay, TheCarIsResetWhenCrashedOrNotUnderTheAutopilot) {
  struct Case {
    bool crashed, autopilot, reset;
  } cases[] = {{false, true, false}, {true, false, true}, {false, false, true}, {true, true, true}};
  for (const Case& c : cases) {
    std::string label = std::string(c.crashed ? "crashed" : "intact") + ", autopilot " +
                        (c.autopilot ? "on" : "off");
    FlowScene scene;
    scene.LetTheCarStart();
    scene.Steer().SetAiEnabled(c.autopilot);
    if (c.crashed) scene.Car().Crash();
    // A crash without the autopilot ended a run: the player came back to the main menu.
    scene.Screens().Play("Show Main Menu");
    int resets = CarResets(scene);
    TapPlay(scene);
    EXPECT_EQ(CarResets(scene) - resets, c.reset ? 1 : 0) << label;
    EXPECT_FALSE(scene.Car().IsDead()) << label;
    EXPECT_FALSE(scene.Steer().AiEnabled()) << label;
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
