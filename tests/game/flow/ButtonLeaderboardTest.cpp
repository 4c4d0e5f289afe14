// The leaderboard control of the main menu on the game scene: signed in it opens the panel,
// signed out it starts sign-in again and opens nothing.

#include "game/flow/ButtonLeaderboard.h"

#include <gtest/gtest.h>

#include "game/flow/FlowScene.h"
#include "game/social/SocialSteps.h"

namespace whirlix {
namespace {

using testing::FlowScene;

void TapLeaderboard(FlowScene& scene) {
  scene.Control<ButtonLeaderboard>("Menu/LeaderboardOpen").OnTapReleased();
}

TEST(ButtonLeaderboard, SignedOutItStartsSignInAndOpensNothing) {
  FlowScene scene;
  ASSERT_FALSE(scene.Social().IsAuthenticated()) << "the start-up sign-in has not answered yet";
  int signIns = scene.Social().InitCalls();
  TapLeaderboard(scene);
  EXPECT_EQ(scene.Social().InitCalls(), signIns + 1);
  EXPECT_FALSE(scene.Screens().GetBool("Show Leaderboard"));
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Main Menu");
  EXPECT_FALSE(scene.Child("Leaderboard").ActiveSelf());
}

TEST(ButtonLeaderboard, SignedInItOpensThePanel) {
  FlowScene scene;
  testing::RunUntilSignedIn(scene.game, scene.Social());
  int signIns = scene.Social().InitCalls();
  TapLeaderboard(scene);
  EXPECT_EQ(scene.Social().InitCalls(), signIns);
  EXPECT_TRUE(scene.Screens().GetBool("Show Leaderboard"));
  EXPECT_EQ(scene.State(), "Hide Main Menu");
  scene.SettleScreens();
  EXPECT_EQ(scene.State(), "Show Leaderboard");
  EXPECT_TRUE(scene.Child("Leaderboard").ActiveSelf());
  EXPECT_TRUE(scene.Child("Rank/Loading").ActiveInHierarchy()) << "no rank has come yet";
}

}  // namespace
}  // namespace whirlix
