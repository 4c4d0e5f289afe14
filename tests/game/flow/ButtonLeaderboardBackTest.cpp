// The leaderboard panel's back control on the game scene: a tap or the back key closes the
// panel, and once it is closed the back key is the main menu's again.

#include "game/flow/ButtonLeaderboardBack.h"

#include <gtest/gtest.h>

#include <string>

#include "game/flow/ButtonLeaderboard.h"
#include "game/flow/FlowScene.h"
#include "game/social/SocialSteps.h"

namespace whirlix {
namespace {

using testing::FlowScene;

void OpenLeaderboard(FlowScene& scene) {
  testing::RunUntilSignedIn(scene.game, scene.Social());
  scene.Control<ButtonLeaderboard>("Menu/LeaderboardOpen").OnTapReleased();
  scene.SettleScreens();
}

TEST(ButtonLeaderboardBack, ATapOrTheBackKeyClosesThePanel) {
  for (bool backKey : {false, true}) {
    std::string label = backKey ? "the back key" : "a tap";
    FlowScene scene;
    OpenLeaderboard(scene);
    ASSERT_EQ(scene.State(), "Show Leaderboard");
    if (backKey) {
      scene.PressBack();
    } else {
      scene.Control<ButtonLeaderboardBack>("Leaderboard/Back").OnTapReleased();
    }
    EXPECT_FALSE(scene.Screens().GetBool("Show Leaderboard")) << label;
    EXPECT_EQ(scene.State(), "Hide Leaderboard") << label;
    scene.SettleScreens();
    EXPECT_EQ(scene.State(), "Show Main Menu") << label;
    EXPECT_FALSE(scene.Child("Leaderboard").ActiveSelf()) << label;
    EXPECT_FALSE(scene.game.engine.Application().IsQuitting()) << label;
  }
}

TEST(ButtonLeaderboardBack, OnceClosedTheBackKeyIsTheMainMenusAgain) {
  FlowScene scene;
  OpenLeaderboard(scene);
  scene.Control<ButtonLeaderboardBack>("Leaderboard/Back").OnTapReleased();
  scene.SettleScreens();
  scene.PressBack();
  EXPECT_EQ(scene.State(), "Show Main Menu") << "the closed panel does not hear it";
  EXPECT_TRUE(scene.game.engine.Application().IsQuitting());
}

}  // namespace
}  // namespace whirlix
