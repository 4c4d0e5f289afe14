// The restart control of the results screen on the game scene: it acts only while the results
// are up, and begins a new run at once with the tutorial and the platform's coins by the tries.

#include "game/flow/ButtonRestart.h"

#include <gtest/gtest.h>

#include <string>

#include "game/ads/Ads.h"
#include "game/audio/AudioMgr.h"
#include "game/flow/FlowScene.h"

namespace whirlix {
namespace {

using testing::FlowScene;

void TapRestart(FlowScene& scene) {
  scene.Control<ButtonRestart>("Results/Restart").OnTapReleased();
}

TEST(ButtonRestart, ActsOnlyWhileTheResultsAreUp) {
  for (const char* state : {"Show Main Menu", "Show Score", "Hide Results", "Show Garage"}) {
    FlowScene scene;
    scene.Screens().Play(state);
    TapRestart(scene);
    EXPECT_EQ(scene.State(), state);
    EXPECT_EQ(scene.Profile().Tries(), 0) << state;
  }
}

TEST(ButtonRestart, WaitsForTheCardAfterTheCrash) {
  // A player mashing RESTART sees the wreck first: in the crash's beat the results' state is
  // up (tagged "Results") but its card is not, and the control does nothing; once the card is
  // in, the same tap restarts.
  FlowScene scene;
  scene.LetTheCarStart();
  scene.Control<ButtonPlay>("Menu/Play").OnTapReleased();
  scene.SettleScreens();
  scene.Car().Crash();
  int frame = 0;
  for (; frame < FlowScene::ResultsInFrames && !scene.Child("Results").ActiveSelf(); ++frame) {
    TapRestart(scene);
    ASSERT_EQ(scene.Profile().Tries(), 1) << "frame " << frame << " after the crash";
    ASSERT_TRUE(scene.Car().IsDead());
    scene.game.RunFrames(1);
  }
  EXPECT_GE(frame, FlowScene::CrashBeatFrames - 6) << "the beat lasts at least 0.6 s";
  ASSERT_TRUE(scene.Child("Results").ActiveSelf()) << "the card comes in";
  TapRestart(scene);
  EXPECT_EQ(scene.Profile().Tries(), 2);
  EXPECT_FALSE(scene.Car().IsDead());
}

TEST(ButtonRestart, BeginsANewRunFromTheResults) {
  FlowScene scene;
  // A run that earns a ticket before its crash, so that the restart has a score to clear. The
  // first doorway is still ahead of the car once the screens have settled: drive on through it.
  // The crash then leaves the next one a quarter of a turn away, far beyond the restart's settling.
  scene.Control<ButtonPlay>("Menu/Play").OnTapReleased();
  scene.SettleScreens();
  for (int frame = 0; frame < 120 && scene.Text("Score") == "0"; ++frame) scene.game.RunFrames(1);
  ASSERT_EQ(scene.Text("Score"), "1");
  ASSERT_FALSE(scene.Car().IsDead());
  scene.Car().Crash();
  scene.game.RunFrames(FlowScene::ResultsInFrames);
  ASSERT_EQ(scene.Screens().CurrentStateTag(), "Results");
  ASSERT_TRUE(scene.Car().IsDead());
  int engineStarts = scene.Root().AudioMgr()->TimesPlayed("Engine");
  int adverts = Ads::Instance(scene.game.engine).InterstitialRequests();
  TapRestart(scene);
  EXPECT_EQ(scene.State(), "Hide Results");
  EXPECT_FALSE(scene.Screens().GetBool("Show Main Menu"));
  EXPECT_EQ(scene.Profile().Tries(), 2);
  EXPECT_FALSE(scene.Car().IsDead());
  EXPECT_EQ(scene.Root().AudioMgr()->TimesPlayed("Engine"), engineStarts + 1);
  EXPECT_EQ(scene.Platform().Speed(), scene.Platform().InitialSpeed());
  EXPECT_FALSE(scene.Steer().AiEnabled());
  EXPECT_EQ(Ads::Instance(scene.game.engine).InterstitialRequests(), adverts) << "no advert";
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Tutorial");
  EXPECT_TRUE(scene.Child("Score").ActiveSelf());
  EXPECT_EQ(scene.Text("Score"), "0");
}

TEST(ButtonRestart, TheTutorialAndCoinsFollowTheTriesAroundTheRestart) {
  struct Case {
    int recorded;  // before the restart
    bool tutorial, coinsBack;
  } cases[] = {{3, true, false}, {4, false, false}, {9, false, true}};
  for (const Case& c : cases) {
    FlowScene scene;
    scene.LetTheCarStart();
    scene.RecordTries(c.recorded);
    scene.Hud().GameOver();
    scene.game.RunFrames(FlowScene::ResultsInFrames);
    engine::Transform& coin = *scene.Platform().Transform().Find("Coins")->Children().front();
    coin.GameObject().SetActive(false);
    TapRestart(scene);
    EXPECT_EQ(scene.Screens().GetBool("Show Tutorial"), c.tutorial) << c.recorded << " tries";
    EXPECT_EQ(scene.Profile().Tries(), c.recorded + 1);
    EXPECT_EQ(coin.GameObject().ActiveSelf(), c.coinsBack) << c.recorded << " tries";
  }
}

}  // namespace
}  // namespace whirlix
