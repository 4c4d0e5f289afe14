// The leaderboard cache of SocGPGS on the real local games service: the page of rows around
// the player with the player count, the player's own row and rank, the start-up score that
// stays the known score, failed loads that still call the listener, two refreshes of one board
// at once, players without a profile, and FindUser taking the first match.

#include "game/social/SocGPGS.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/services/GamesOverlay.h"
#include "game/social/SocialScene.h"

namespace whirlix {
namespace {

using testing::SocialScene;
using Lines = std::vector<std::string>;

constexpr const char* Board = SocialScene::Board;
// Label of a held page refresh. Each refresh asks for the scores first and then, under
// "LoadUsers", for the names of the players in them, so a test that holds answers has to release
// both.
const std::string Refresh = "LoadScores " + std::string(Board);

// Signed in with the start-up sequence and its refresh over.
void StartUp(SocialScene& scene) {
  scene.social->Init();
  // Four seconds leave room for the sign-in, the once-a-second checks and the first refresh.
  scene.Frames(4 * 60);
  // Drops the start-up lines, so a test's journal holds only what its own actions caused.
  SocialScene::ClearJournal();
}

// Adds players p1 to pN with 100 points times their number, so the highest number leads and player
// i has rank N - i + 1. With 30 players, Player 20 has 2000 points and rank 11. The local player
// gets no score here.
void SeedOthers(SocialScene& scene, int count) {
  nlohmann::json players = nlohmann::json::array();
  for (int i = 1; i <= count; ++i) {
    players.push_back({{"id", "p" + std::to_string(i)},
                       {"name", "Player " + std::to_string(i)},
                       {"scores", {{Board, 100 * i}}}});
  }
  scene.service.Seed({{"players", players}});
}

TEST(SocGPGS, BeforeAnyRefreshThereIsNoPageAndNoRank) {
  SocialScene scene;
  scene.social->Init();
  // An arbitrary value that shows whether a failed lookup writes to its output; it must not.
  int rank = 77;
  EXPECT_FALSE(scene.social->GetLeaderboard(Board));
  EXPECT_FALSE(scene.social->GetPlayerRank(Board, rank));
  EXPECT_EQ(rank, 77) << "untouched";
}

TEST(SocGPGS, ARefreshCachesTenRowsAroundThePlayerWithTheCountAndTheirOwnRow) {
  SocialScene scene;
  SeedOthers(scene, 30);  // scores 100 .. 3000
  StartUp(scene);
  scene.social->ReportScore(Board, 1550);  // between 1500 and 1600: 15 above, so rank 16
  // Two seconds cover the answer to the report, the refresh it causes and the check that calls the
  // listener.
  scene.Frames(2 * 60);
  EXPECT_EQ(SocialScene::Journal(), Lines{"heard updated " + std::string(Board)});
  std::optional<Soc::Leaderboard> page = scene.social->GetLeaderboard(Board);
  ASSERT_TRUE(page);
  // The 30 seeded players and the local one. The count covers the whole board, not just the ten
  // rows of the page.
  EXPECT_EQ(page->ApproximateCount(), 31u);
  ASSERT_EQ(page->Data().size(), 10u);
  std::vector<int> ranks;
  for (const auto& row : page->Data()) ranks.push_back(row.rank);
  // The player at rank 16 has five rows above, 11 to 15, and four below, 17 to 20, which puts
  // their own row at index 5.
  EXPECT_EQ(ranks, (std::vector<int>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
  EXPECT_EQ(page->Data()[0].name, "Player 20");
  EXPECT_EQ(page->Data()[0].score, 2000);
  EXPECT_EQ(page->Data()[5].name, "Anonymous") << "the player, named after the profile";
  EXPECT_EQ(page->Data()[5].userId, scene.service.LocalPlayerId());
  int rank = 0;
  ASSERT_TRUE(scene.social->GetPlayerRank(Board, rank));
  EXPECT_EQ(rank, 16);
  std::int64_t score = 0;
  // The start-up load found no score for this player, so the cached row is what answers here.
  ASSERT_TRUE(scene.social->GetPlayerScore(Board, score)) << "from the cached own row";
  EXPECT_EQ(score, 1550);
}

// Two sources can give the player's score, the start-up load and the cached row, and the first
// wins when both exist.
TEST(SocGPGS, TheScoreLoadedAtStartUpStaysTheKnownScoreAfterAHigherRowIsCached) {
  SocialScene scene;
  std::string me = scene.service.LocalPlayerId();
  scene.service.Seed({{"players", {{{"id", me}, {"name", "Me"}, {"scores", {{Board, 20}}}}}}});
  StartUp(scene);
  // Another process of the game reports 50 for the same player.
  scene.service.Database().AddScore(Board, me, 50, 0);
  scene.Cache().UpdateLeaderboard(Board);
  scene.Frames(2 * 60);
  ASSERT_EQ(scene.social->GetLeaderboard(Board)->Data().at(0).score, 50);
  std::int64_t known = 0;
  ASSERT_TRUE(scene.social->GetPlayerScore(Board, known));
  EXPECT_EQ(known, 20) << "the start-up's own score comes first";
  scene.service.HoldCompletions(true);
  // 30 is below the 50 the service now holds, but it beats the known 20, so it is sent.
  scene.social->ReportScore(Board, 30);
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"ReportScore " + std::string(Board) + " 30"});
}

TEST(SocGPGS, AFailedLoadKeepsThePageAndStillCallsTheListenerOnce) {
  SocialScene scene;
  SeedOthers(scene, 3);
  StartUp(scene);
  ASSERT_TRUE(scene.social->GetLeaderboard(Board));
  // Changes the board to five players, so a page stored by mistake would show a count of 5 instead
  // of 3.
  SeedOthers(scene, 5);
  scene.service.HoldCompletions(true);
  scene.Cache().UpdateLeaderboard(Board);
  EXPECT_EQ(scene.Cache().LeaderboardUpdateInProgress(), Lines{Board});
  scene.Release(Refresh, false);
  scene.Frames(1);
  // A failure has to take the board off the list as well, because the waiting task calls the
  // listener only when the board is no longer there.
  EXPECT_TRUE(scene.Cache().LeaderboardUpdateInProgress().empty());
  EXPECT_EQ(SocialScene::Journal(), Lines{}) << "the listener waits for the task's check";
  scene.Frames(60);
  EXPECT_EQ(SocialScene::Journal(), Lines{"heard updated " + std::string(Board)});
  scene.Frames(3 * 60);
  EXPECT_EQ(SocialScene::Journal().size(), 1u) << "once";
  EXPECT_EQ(scene.social->GetLeaderboard(Board)->ApproximateCount(), 3u) << "the old page stays";
}

// The list of updates in progress keeps one entry per request, not per board, and so works as a
// counter. Each request also starts its own waiting task.
TEST(SocGPGS, TwoRefreshesOfOneBoardCallTheListenerOnlyOnceBothHaveFinished) {
  SocialScene scene;
  SeedOthers(scene, 2);
  StartUp(scene);
  scene.service.HoldCompletions(true);
  scene.Cache().UpdateLeaderboard(Board);
  scene.Cache().UpdateLeaderboard(Board);
  EXPECT_EQ(scene.Cache().LeaderboardUpdateInProgress(), (Lines{Board, Board}));
  // The second request's answers come first.
  scene.service.ReleaseCompletion(1);
  // The two held answers have the same label, so the second was picked by its index.
  scene.Frames(1);
  scene.Release("LoadUsers");
  scene.Frames(1);
  // The second request is complete, scores and names, and removed one of the two entries; the
  // other still blocks both tasks.
  EXPECT_EQ(scene.Cache().LeaderboardUpdateInProgress(), Lines{Board});
  scene.Frames(3 * 60);
  EXPECT_EQ(SocialScene::Journal(), Lines{}) << "one refresh is still going on";
  // Changing the board between the two answers makes them distinguishable: the first one stored
  // has 2 players, the second 4.
  SeedOthers(scene, 4);
  scene.Release(Refresh);
  scene.Frames(1);
  scene.Release("LoadUsers");
  scene.Frames(1);
  EXPECT_TRUE(scene.Cache().LeaderboardUpdateInProgress().empty());
  scene.Frames(60);
  EXPECT_EQ(SocialScene::Journal(),
            (Lines{"heard updated " + std::string(Board), "heard updated " + std::string(Board)}))
      << "each task calls it, after both";
  EXPECT_EQ(scene.social->GetLeaderboard(Board)->ApproximateCount(), 4u) << "the last page stored";
}

TEST(SocGPGS, APlayerWithoutAProfileShowsTheirId) {
  SocialScene scene;
  SeedOthers(scene, 12);  // 100 .. 1200
  StartUp(scene);
  scene.social->ReportScore(Board, 150);
  scene.Frames(2 * 60);
  int rank = 0;
  ASSERT_TRUE(scene.social->GetPlayerRank(Board, rank));
  // Of the twelve seeded scores only 100 is below 150, so eleven players are above.
  EXPECT_EQ(rank, 12);
  // A score from a player the service holds no profile of, just below the player.
  scene.service.Database().AddScore(Board, "ghost-7", 140, 0);
  scene.Cache().UpdateLeaderboard(Board);
  scene.Frames(2 * 60);
  auto page = scene.social->GetLeaderboard(Board);
  ASSERT_TRUE(page);
  // Twelve seeded players, the local one and the one without a profile.
  EXPECT_EQ(page->ApproximateCount(), 14u);
  ASSERT_EQ(page->Data().size(), 10u);
  // Near the bottom of the board the page shifts up to stay full: of 14 ranks it shows 5 to 14.
  // The player at 12 is at index 7 and this row at index 8.
  const Soc::LeaderboardEntry& ghost = page->Data().at(8);
  EXPECT_EQ(ghost.userId, "ghost-7");
  EXPECT_EQ(ghost.name, "ghost-7");
  EXPECT_EQ(ghost.rank, 13);
  // A missing profile must not leave the refresh hanging, or the listener would never be called.
  EXPECT_TRUE(scene.Cache().LeaderboardUpdateInProgress().empty()) << "the refresh finished";
}

TEST(SocGPGS, FindUserTakesTheFirstProfileWhoseIdMatchesExactly) {
  // The list holds near misses on purpose: another case, a trailing space, and a second entry with
  // the same id that must lose to the earlier one.
  std::vector<engine::UserProfile> users = {
      {"u1", "First"}, {"U2", "Capital"}, {"u2", "Second"}, {"u2", "Duplicate"}, {"u2 ", "Spaced"}};
  struct Case {
    const char* id;
    const char* name;  // null: none
  } cases[] = {
      {"u1", "First"}, {"u2", "Second"}, {"U2", "Capital"}, {"u3", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    const engine::UserProfile* found = SocGPGS::FindUser(users, c.id);
    if (!c.name) {
      EXPECT_EQ(found, nullptr) << c.id;
    } else {
      ASSERT_NE(found, nullptr) << c.id;
      EXPECT_EQ(found->userName, c.name) << c.id;
    }
  }
  engine::LeaderboardScoreData data;
  data.scores = {{Board, "b", 3, 1}, {Board, "a", 2, 2}, {Board, "b", 1, 3}};
  // The ids keep the order of the rows, and a player with two rows appears twice.
  EXPECT_EQ(SocGPGS::GetPlayersIds(data), (Lines{"b", "a", "b"}));
}

TEST(SocGPGS, TheLeaderboardScreenOpensTheServicesOwn) {
  SocialScene scene;
  StartUp(scene);
  scene.social->ShowLeaderboard(Board);
  engine::GamesOverlay* overlay = engine::GamesOverlay::Find(scene.game.engine);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Title(), Board);
  overlay->Close();
  // Gives the closed overlay a frame to go away, so the next lookup finds the one opened for the
  // achievements.
  scene.Frames(1);
  scene.social->ShowAchievements();
  overlay = engine::GamesOverlay::Find(scene.game.engine);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Title(), "ACHIEVEMENTS");
}

}  // namespace
}  // namespace whirlix
