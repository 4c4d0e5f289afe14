// The back-to-menu control of the results screen on the game scene: from the settled results
// states, by tap or back key, to the main menu with an advert; nothing in any other state.

#include "game/flow/ButtonMenu.h"

#include <gtest/gtest.h>

#include "game/ads/Ads.h"
#include "game/flow/FlowScene.h"

namespace whirlix {
namespace {

using testing::FlowScene;

int Adverts(FlowScene& scene) {
  return Ads::Instance(scene.game.engine).InterstitialRequests();
}

TEST(ButtonMenu, LeavesTheSettledResultsForTheMainMenu) {
  for (const char* state : {"Show Results", "Put Photo Inside", "Show Video Ads"}) {
    FlowScene scene;
    scene.CrashARun();
    // At the end of the state, as the results settle: "Show Results" holds its card back at its
    // start, for the crash's beat.
    scene.Screens().Play(state, 0, 1);
    int adverts = Adverts(scene);
    scene.Control<ButtonMenu>("Results/Menu").OnTapReleased();
    EXPECT_EQ(scene.State(), "Hide Results") << state;
    EXPECT_TRUE(scene.Screens().GetBool("Show Main Menu")) << state;
    EXPECT_EQ(Adverts(scene), adverts + 1) << state;
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), "Show Main Menu") << state;
    EXPECT_TRUE(scene.Car().IsDead()) << "the wreck stays where it lies";
    EXPECT_FALSE(scene.Steer().AiEnabled()) << "the autopilot stays off";
  }
}

TEST(ButtonMenu, DoesNothingInOtherStates) {
  for (const char* state : {"Show Main Menu", "Hide Results", "Show Score", "Show Garage"}) {
    FlowScene scene;
    scene.CrashARun();
    // At the end of the state, as the results settle: "Show Results" holds its card back at its
    // start, for the crash's beat.
    scene.Screens().Play(state, 0, 1);
    int adverts = Adverts(scene);
    scene.Control<ButtonMenu>("Results/Menu").OnTapReleased();
    EXPECT_EQ(scene.State(), state);
    EXPECT_EQ(Adverts(scene), adverts) << state;
  }
}

TEST(ButtonMenu, AResultsStateOfAnotherNameIsNotEnough) {
  // The same screens with one more results state, "Rate Offer", tagged "Results".
  FlowScene scene({testing::TestData("game-flow")});
  scene.CrashARun();
  scene.Screens().controller = "UiWithRateOffer";
  scene.Screens().Play("Rate Offer");
  ASSERT_EQ(scene.Screens().CurrentStateTag(), "Results");
  int adverts = Adverts(scene);
  scene.Control<ButtonMenu>("Results/Menu").OnTapReleased();
  EXPECT_EQ(scene.State(), "Rate Offer");
  EXPECT_EQ(Adverts(scene), adverts);
}

TEST(ButtonMenu, TheBackKeyOnTheResultsReturnsToTheMainMenu) {
  FlowScene scene;
  scene.CrashARun();
  int adverts = Adverts(scene);
  scene.PressBack();
  EXPECT_EQ(Adverts(scene), adverts + 1);
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Main Menu");
  EXPECT_FALSE(scene.game.engine.Application().IsQuitting()) << "only the menu's own back key";
}

}  // namespace
}  // namespace whirlix
