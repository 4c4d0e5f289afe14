// The social facade: one implementation for every Init and a new start-up run each time,
// listeners and leaderboards that reach the implementation at the next Init, copies of the
// leaderboard list, nothing forwarded while signed out (a score waits for the sign-in), and the
// identifiers from the configuration under both sets of names.

#include "game/social/Soc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/social/GPGSIds.h"
#include "game/social/SocGameCenter.h"
#include "game/social/SocialScene.h"

namespace whirlix {
namespace {

using testing::SocialScene;
using Lines = std::vector<std::string>;

constexpr const char* Board = SocialScene::Board;

TEST(Soc, BeforeInitThereIsNoImplementationAndNobodyIsSignedIn) {
  SocialScene scene;
  Soc& social = *scene.social;
  EXPECT_EQ(social.Implementation(), nullptr);
  EXPECT_FALSE(social.IsAuthenticated());
  // Non-zero start values show that a failed query leaves its output argument untouched; both are
  // checked again at the end.
  int rank = 3;
  std::int64_t score = 4;
  EXPECT_FALSE(social.GetPlayerRank(Board, rank));
  EXPECT_FALSE(social.GetPlayerScore(Board, score));
  EXPECT_FALSE(social.GetLeaderboard(Board));
  EXPECT_EQ(social.PlayerName(), "");
  // With no implementation to ask, these calls must return quietly and leave no "GamesOverlay"
  // object at the top level.
  social.ShowAchievements();
  social.ShowLeaderboard(Board);
  EXPECT_EQ(scene.game.World().FindTopLevel("GamesOverlay"), nullptr);
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(score, 4);
}

TEST(Soc, TwoInitsMakeOneImplementationAndStartTwoRuns) {
  SocialScene scene;
  scene.social->Init();
  SocBase* implementation = scene.social->Implementation();
  ASSERT_NE(dynamic_cast<SocGPGS*>(implementation), nullptr) << "always the games-services one";
  scene.social->Init();
  EXPECT_EQ(scene.social->Implementation(), implementation);
  // Counts the components as well, since the same pointer alone would not show a second
  // implementation added beside the first.
  EXPECT_EQ(scene.game.World().Find("Social")->GetComponents<SocBase>().size(), 1u);
  EXPECT_EQ(scene.service.SignInRequests(), 2) << "two start-up runs, each signing in";
  EXPECT_TRUE(scene.service.Initialized()) << "the implementation's own start-up listener ran";
  scene.Frames(4 * 60);
  Lines journal = SocialScene::Journal();
  // The journal mixes the game's own diagnostics with the listener lines, so the lines are counted
  // instead of comparing the whole list. Each run reports once to each listener, which makes two
  // of each.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "heard initialized true"), 2);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "heard authenticated true"), 2);
  EXPECT_EQ(scene.social->InitCalls(), 2);
}

TEST(Soc, AListenerSetAfterInitWaitsForTheNextInit) {
  // The false leaves out the fixture's listeners, so the first Init has no authentication listener
  // to hand over.
  SocialScene scene({{"social.delay_ms", "0"}}, false);
  scene.social->Init();
  std::vector<std::string> heard;
  scene.social->OnAuthenticated([&](bool) { heard.push_back("authenticated"); });
  // Gives the first run's sign-in time to answer; the listener set after that Init must still have
  // heard nothing.
  scene.Frames(2 * 60);
  EXPECT_TRUE(heard.empty());
  scene.social->Init();
  // With a delay of 0 the answer comes in the frame after the request, so one frame is enough. The
  // single entry belongs to the second run, as the first is not replayed.
  scene.Frames(1);
  EXPECT_EQ(heard, Lines{"authenticated"});
}

TEST(Soc, TheFacadesOwnStartupListenerReplacesTheImplementationsAndSoNothingIsActivated) {
  SocialScene scene;
  int startups = 0;
  // This listener just counts and never touches the games service, which is why the service is
  // still not initialized after two Inits. Both calls are counted before any frame has run.
  scene.social->OnStartup([&] { ++startups; });
  scene.social->Init();
  scene.social->Init();
  EXPECT_EQ(startups, 2);
  EXPECT_FALSE(scene.service.Initialized());
  // The expected journal also fixes the order: both failure diagnostics come before either
  // listener line. No "heard authenticated" line appears, although the fixture sets that listener.
  scene.Frames(61);
  // Without the games service activated the engine's offline platform answers: no sign-in.
  EXPECT_EQ(SocialScene::Journal(), (Lines{"Social Platform Authentication: FAILURE",
                                           "Social Platform Authentication: FAILURE",
                                           "heard initialized false", "heard initialized false"}));
}

TEST(Soc, TheLeaderboardListIsCopiedInAndOut) {
  SocialScene scene;
  std::vector<std::string> given = {"A", "B"};
  scene.social->SetLeaderboardsIds(given);
  // Changing the caller's vector after the call must not reach the facade, and neither must
  // clearing the returned copy below.
  given.push_back("C");
  EXPECT_EQ(scene.social->LeaderboardsIds(), (Lines{"A", "B"}));
  std::vector<std::string> taken = scene.social->LeaderboardsIds();
  taken.clear();
  EXPECT_EQ(scene.social->LeaderboardsIds(), (Lines{"A", "B"}));
  scene.social->Init();
  EXPECT_EQ(scene.social->Implementation()->LeaderboardsIds(), (Lines{"A", "B"}));
  // Init is what hands the list over, so the implementation keeps A and B until the second Init
  // gives it D.
  scene.social->SetLeaderboardsIds({"D"});
  EXPECT_EQ(scene.social->Implementation()->LeaderboardsIds(), (Lines{"A", "B"})) << "until Init";
  scene.social->Init();
  EXPECT_EQ(scene.social->Implementation()->LeaderboardsIds(), Lines{"D"});
}

// Nothing is forwarded while signed out; the best score of that time waits for the sign-in (a
// run's score is not lost because the store was busy at start), achievements do not.
TEST(Soc, ReportsAreForwardedOnlyWhileSignedInAndAScoreWaitsForTheSignIn) {
  SocialScene scene;
  // Held completions keep the sign-in unanswered until Release, so the reports below surely happen
  // while signed out.
  scene.service.HoldCompletions(true);
  scene.social->Init();
  scene.social->ReportScore(Board, 12);
  // The lower score comes second on purpose: keeping the latest score instead of the best would
  // send 9 after the sign-in, not 12.
  scene.social->ReportScore(Board, 9);
  scene.social->ReportAchievement("A");
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"Authenticate"}) << "not signed in yet";
  scene.Release("Authenticate");
  // These frames let the sign-in's answer lead to the follow-up requests. The held list then shows
  // the kept score of 12 and nothing for achievement "A", which was dropped.
  scene.Frames(2);
  ASSERT_TRUE(scene.social->IsAuthenticated());
  EXPECT_EQ(scene.service.HeldCompletions(),
            (Lines{"LoadAchievements", "ReportScore " + std::string(Board) + " 12"}))
      << "the best score kept while signed out, once";
  // Once signed in, a score is forwarded within the call itself: it is already held without
  // another frame.
  scene.social->ReportScore(Board, 15);
  EXPECT_TRUE(scene.Holds("ReportScore " + std::string(Board) + " 15"));
  // The facade's own record counts reports, not deliveries: 12, 9 and 15 make three although 9 was
  // never sent. In the same way "A" is listed below without having been forwarded.
  EXPECT_EQ(scene.social->ReportedScores().size(), 3u);
  EXPECT_EQ(scene.social->ReportedAchievements(), Lines{"A"});
}

TEST(Soc, TheIdentifiersComeFromTheConfigurationUnderBothNames) {
  SocialScene scene;
  const Soc& social = *scene.social;
  const GPGSIds& ids = social.Ids();
  const engine::Config& config = scene.game.engine.Config();
  struct Case {
    const std::string& facade;
    const std::string& service;
    const char* key;
  } cases[] = {
      {social.LeaderboardInfamousDrivers(), ids.leaderboard_infamous_drivers,
       "social.leaderboardInfamousDrivers"},
      {social.Achievement10Tickets(), ids.achievement_get_10_tickets,
       "social.achievement10Tickets"},
      {social.Achievement25Tickets(), ids.achievement_get_25_tickets,
       "social.achievement25Tickets"},
      {social.Achievement50Tickets(), ids.achievement_get_50_tickets,
       "social.achievement50Tickets"},
      {social.Achievement100Tickets(), ids.achievement_get_100_tickets,
       "social.achievement100Tickets"},
      {social.AchievementUnlockAllCars(), ids.achievement_unlock_all_cars,
       "social.achievementUnlockAllCars"},
  };
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    EXPECT_EQ(c.facade, c.service) << c.key;
    EXPECT_EQ(c.facade, config.GetString(c.key)) << c.key;
    EXPECT_EQ(c.facade.size(), 18u) << c.key << ": a games-service identifier";
    seen.push_back(c.facade);
  }
  // std::unique only removes equal neighbours, so the list is sorted first; getting end() back
  // means that nothing was removed.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "six different identifiers";

  // A second engine with one overridden key shows that both names follow the configuration and are
  // not fixed in code. No Init or frame comes between adding the facade and reading them.
  testing::TestEngine other({}, {{"social.achievement10Tickets", "CgkIotherxxxxEAIQAg"}});
  Soc& again = other.World().CreateObject("Social").AddComponent<Soc>();
  EXPECT_EQ(again.Achievement10Tickets(), "CgkIotherxxxxEAIQAg");
  EXPECT_EQ(again.Ids().achievement_get_10_tickets, "CgkIotherxxxxEAIQAg");
}

TEST(Soc, TheGameCenterImplementationAddsNothing) {
  SocialScene scene;
  // Added on its own object, without a facade or an Init. Its list stays empty even though the
  // fixture gave the facade a leaderboard.
  SocGameCenter& other = scene.game.World().CreateObject("Other").AddComponent<SocGameCenter>();
  int rank = 0;
  EXPECT_FALSE(other.GetPlayerRank(Board, rank));
  EXPECT_FALSE(other.GetLeaderboard(Board));
  EXPECT_TRUE(other.LeaderboardsIds().empty());
}

}  // namespace
}  // namespace whirlix
