// The start-up sequence and the reports of SocBase, through the facade and the real local games
// service, with its answers held back, delayed and released in another order: the log lines and
// the listener calls in order, sign-in failure and the retry that succeeds, reports dropped while
// signed out, the known-score rule, and achievements reported before their list arrived.

#include "game/social/SocBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/social/SocialScene.h"

namespace whirlix {
namespace {

using testing::SocialScene;
using Lines = std::vector<std::string>;

constexpr const char* Board = SocialScene::Board;
// The service labels a held answer with its operation and arguments. A page refresh is
// "LoadScores" and the board, while the start-up query for the player's own score carries "
// (social)" after it; the tests tell the two apart by that ending.
const std::string Refresh = "LoadScores " + std::string(Board);

// Walks the start-up one answer at a time. With answers held, each request shows up in the held
// list and the run can't move on until the test releases it, so every stage can be checked for
// what has happened and what has not.
TEST(SocBase, SignInThenAchievementsThenTheBoardsScoreThenInitializedAndOneRefresh) {
  SocialScene scene;
  scene.service.HoldCompletions(true);
  scene.social->Init();
  // No frame has run yet, so the sign-in is requested inside Init itself, and nothing else is
  // asked for until it is answered.
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"Authenticate"});
  // The sign-in answers late, after two of the task's checks.
  scene.Frames(150);
  EXPECT_EQ(SocialScene::Journal(), Lines{});
  scene.Release("Authenticate");
  // A released answer takes effect in the next frame, so each release is followed by one before
  // the journal is read.
  scene.Frames(1);
  EXPECT_EQ(SocialScene::Journal(),
            (Lines{"Social Platform Authentication: SUCCESS", "heard authenticated true"}));
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"LoadAchievements"});
  scene.Release("LoadAchievements");
  scene.Frames(1);
  EXPECT_EQ(SocialScene::Journal().back(), "Achievements count 0");
  // The next check (at most a second later) asks for the player's score on the board.
  EXPECT_TRUE(testing::RunUntil(
      scene.game, [&] { return scene.Holds("LoadScores"); }, 61));
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{Refresh + " (social)"});
  // Two seconds cover at least one more check of the waiting task, which must not end the run
  // while the score is outstanding.
  scene.Frames(120);
  EXPECT_EQ(SocialScene::Journal().size(), 3u) << "waiting for the board's score";
  scene.Release("LoadScores");
  // The label of the start-up query begins with the same text, but that answer was released just
  // above, so a match here means the refresh.
  ASSERT_TRUE(testing::RunUntil(
      scene.game, [&] { return scene.Holds(Refresh); }, 61));
  EXPECT_EQ(SocialScene::Journal().back(), "heard initialized true");
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{Refresh}) << "one refresh of the one board";
  // Ending the hold also lets the waiting refresh finish, which leads to the final "heard updated"
  // line.
  scene.service.HoldCompletions(false);
  scene.Frames(120);
  EXPECT_EQ(SocialScene::Journal(),
            (Lines{"Social Platform Authentication: SUCCESS", "heard authenticated true",
                   "Achievements count 0", "heard initialized true",
                   "heard updated " + std::string(Board)}));
}

// The run waits for the whole set of boards, not for a particular one or for the last in the list.
// Answers come as C, A, B, and initialization may follow only after B.
TEST(SocBase, ScoresOfSeveralBoardsMayArriveInAnyOrder) {
  SocialScene scene;
  scene.social->SetLeaderboardsIds({"A", "B", "C"});
  scene.service.HoldCompletions(true);
  scene.social->Init();
  scene.Release("Authenticate");
  scene.Frames(1);
  scene.Release("LoadAchievements");
  ASSERT_TRUE(testing::RunUntil(
      scene.game, [&] { return scene.Holds("LoadScores"); }, 61));
  EXPECT_EQ(scene.service.HeldCompletions(),
            (Lines{"LoadScores A (social)", "LoadScores B (social)", "LoadScores C (social)"}));
  for (const char* board : {"LoadScores C", "LoadScores A"}) {
    scene.Release(board);
    // 61 frames are just over a second, so at least one check takes place with the answer in and B
    // still missing.
    scene.Frames(61);
    EXPECT_EQ(SocialScene::Journal().back(), "Achievements count 0") << "not all boards yet";
  }
  scene.Release("LoadScores B");
  ASSERT_TRUE(testing::RunUntil(
      scene.game, [&] { return scene.Holds("LoadScores A"); }, 61));
  EXPECT_EQ(SocialScene::Journal().back(), "heard initialized true");
  // The refreshes go out as A, B, C although the scores arrived as C, A, B, so the order comes
  // from the list and not from the answers.
  EXPECT_EQ(scene.service.HeldCompletions(),
            (Lines{"LoadScores A", "LoadScores B", "LoadScores C"}))
      << "every board refreshed, in the list's order";
}

// A failed sign-in is noticed by the task's periodic check, not at once: the log line appears
// after one frame, the initialized listener hears false only at the one-second check.
TEST(SocBase, AFailedSignInEndsTheRunAtTheNextCheckAndARetryRunsTheWholeSequence) {
  SocialScene scene({{"social.delay_ms", "0"}, {"social.signin", "fail"}});
  scene.social->Init();
  scene.Frames(1);
  EXPECT_EQ(SocialScene::Journal(), Lines{"Social Platform Authentication: FAILURE"})
      << "no listener hears a failure";
  // Together with the frame above this makes 60, exactly the first check.
  scene.Frames(59);
  EXPECT_EQ(SocialScene::Journal().back(), "heard initialized false") << "within a second";
  scene.Frames(240);
  EXPECT_EQ(SocialScene::Journal().size(), 2u) << "no refresh";
  EXPECT_TRUE(scene.service.HeldCompletions().empty());

  // The retry succeeds: the earlier failure does not cut it short.
  SocialScene::ClearJournal();
  scene.service.SetSignIn(engine::LocalGamesService::SignIn::Succeed);
  // The same implementation object runs again and still carries the failure of the first run. Init
  // has to clear it, or the new run would end at its first check with "heard initialized false".
  scene.social->Init();
  scene.Frames(4 * 60);
  EXPECT_EQ(SocialScene::Journal(),
            (Lines{"Social Platform Authentication: SUCCESS", "heard authenticated true",
                   "Achievements count 0", "heard initialized true",
                   "heard updated " + std::string(Board)}));
  EXPECT_FALSE(scene.social->Implementation()->FailedToAuthenticate());
}

// There is no time limit on the sign-in: after ten seconds, some ten checks, the initialized
// listener has heard neither true nor false.
TEST(SocBase, ASignInThatNeverAnswersKeepsTheRunWaiting) {
  SocialScene scene({{"social.delay_ms", "0"}, {"social.signin", "never"}});
  scene.social->Init();
  scene.Frames(10 * 60);
  EXPECT_EQ(SocialScene::Journal(), Lines{});
  EXPECT_FALSE(scene.social->IsAuthenticated());
}

TEST(SocBase, AFailedScoreLoadKeepsTheRunWaiting) {
  SocialScene scene;
  scene.service.HoldCompletions(true);
  scene.social->Init();
  scene.Release("Authenticate");
  scene.Frames(1);
  scene.Release("LoadAchievements");
  ASSERT_TRUE(testing::RunUntil(
      scene.game, [&] { return scene.Holds("LoadScores"); }, 61));
  // The second argument makes the answer a failure. A failed load does not count as an answer for
  // the board, so the condition the run waits for stays unmet.
  scene.Release("LoadScores", false);
  // With nothing held any more, the missing score is the one thing that can keep the run waiting.
  scene.service.HoldCompletions(false);
  scene.Frames(10 * 60);
  EXPECT_EQ(SocialScene::Journal().back(), "Achievements count 0")
      << "no initialized, no refresh: the run waits for the board's score";
}

TEST(SocBase, WithoutTheUpdatedListenerOrWithNoBoardsTheRunEndsWithoutRefreshing) {
  struct Case {
    bool updatedListener;
    // The first case has a board but nobody listening for updates, the second a listener but an
    // empty list. Either one must skip the refresh while the run still ends with success.
    std::vector<std::string> boards;
  } cases[] = {{false, {Board}}, {true, {}}};
  for (const Case& c : cases) {
    // The false leaves out the scene's usual listeners, so the test decides which ones exist.
    SocialScene scene({{"social.delay_ms", "0"}}, false);
    bool initialized = false;
    scene.social->OnInitialized([&](bool ok) { initialized = ok; });
    if (c.updatedListener) scene.social->OnLeaderboardUpdated([](const std::string&) {});
    scene.social->SetLeaderboardsIds(c.boards);
    scene.social->Init();
    // The list arrives in frame 2; with no boards the first check after it ends the run.
    scene.Frames(2 * 60);
    EXPECT_TRUE(initialized) << c.boards.size() << " boards";
    scene.Frames(3 * 60);
    // Both checks are needed: the first shows that no refresh is going on, the second that none
    // has finished and stored a page.
    EXPECT_TRUE(scene.Cache().LeaderboardUpdateInProgress().empty());
    EXPECT_FALSE(scene.social->GetLeaderboard(Board)) << "nothing refreshed";
  }
}

// Being signed out takes two forms, a refused sign-in and one still unanswered, and reports are
// dropped in both. They are not kept for later, so a report made too early is lost unless the
// caller repeats it.
TEST(SocBase, ReportsWhileSignedOutAreDroppedAndNeverReachTheService) {
  for (const char* signIn : {"fail", "never"}) {
    SocialScene scene({{"social.delay_ms", "0"}, {"social.signin", signIn}});
    scene.social->ReportScore(Board, 40);
    scene.social->ReportAchievement("A");
    EXPECT_EQ(scene.social->Implementation(), nullptr) << "before Init: nothing to reach";
    scene.social->Init();
    scene.Frames(90);
    // Holding starts only now, so any request caused by the reports below would stay in the list
    // and be seen.
    scene.service.HoldCompletions(true);
    scene.social->ReportScore(Board, 40);
    scene.social->ReportAchievement("A");
    // Goes around the facade, which does its own signed-in check, to show that the implementation
    // checks as well.
    scene.social->Implementation()->ReportScore(Board, 41);
    scene.social->Implementation()->ReportAchievement("B");
    EXPECT_TRUE(scene.service.HeldCompletions().empty()) << signIn;
    EXPECT_TRUE(scene.social->Implementation()->QueuedAchievements().empty()) << signIn;
    // The two are the 40 reported before Init and the 40 after it; the 41 went straight to the
    // implementation and is not recorded by the facade.
    EXPECT_EQ(scene.social->ReportedScores().size(), 2u) << "the facade still hears them";
  }
}

TEST(SocBase, AScoreIsSentOnlyWhenItBeatsTheKnownScoreAndTheBoardIsRefreshedAfter) {
  struct Case {
    std::optional<int> known;  // the player's score on the service at start-up
    int reported;
    // Without a known score even 0 is sent, since there is nothing to beat. A tie, 20 against 20,
    // is not sent, and -4 beats -5, so the comparison is a plain "greater than" that works below
    // zero too.
    bool sent;
  } cases[] = {{std::nullopt, 0, true}, {std::nullopt, 7, true}, {20, 19, false},
               {20, 20, false},         {20, 21, true},          {-5, -4, true}};
  for (const Case& c : cases) {
    std::string label = (c.known ? std::to_string(*c.known) : "none") + " known, " +
                        std::to_string(c.reported) + " reported";
    SocialScene scene;
    // Seeded before Init, because the known score is the one the start-up sequence loads.
    if (c.known) {
      scene.service.Seed({{"players",
                           {{{"id", scene.service.LocalPlayerId()},
                             {"name", "Me"},
                             {"scores", {{Board, *c.known}}}}}}});
    }
    scene.social->Init();
    scene.Frames(4 * 60);  // the start-up sequence and its refresh are over
    std::int64_t known = 0;
    EXPECT_EQ(scene.social->GetPlayerScore(Board, known), c.known.has_value()) << label;
    scene.service.HoldCompletions(true);
    scene.social->ReportScore(Board, c.reported);
    Lines expected;
    if (c.sent)
      expected.push_back("ReportScore " + std::string(Board) + " " + std::to_string(c.reported));
    // Checked without running a frame: the decision to send is made inside ReportScore.
    EXPECT_EQ(scene.service.HeldCompletions(), expected) << label;
    if (!c.sent) continue;
    // Only the case reporting 0 gets a failed answer; 7, 21 and -4 succeed. The refresh must
    // follow in both situations.
    scene.Release("ReportScore", c.reported != 0);  // a failed send refreshes the board too
    scene.Frames(1);
    EXPECT_EQ(scene.service.HeldCompletions(), Lines{Refresh}) << label;
  }
}

// Follows reports through three stages: queued while the list is unknown, sent when it arrives,
// and filtered by what is known afterwards.
TEST(SocBase, AchievementsAreReportedOnceKnownAndQueuedUntilTheirListArrives) {
  SocialScene scene;
  // The service already holds one complete and one begun.
  std::string me = scene.service.LocalPlayerId();
  scene.service.Database().SetProgress(me, "Done", 100, 0);
  scene.service.Database().SetProgress(me, "Begun", 30, 0);
  scene.service.HoldCompletions(true);
  scene.social->Init();
  scene.Release("Authenticate");
  scene.Frames(1);
  ASSERT_TRUE(scene.social->IsAuthenticated());
  // Signed in, the list not yet here: the reports wait.
  scene.social->ReportAchievement("Early");
  scene.social->ReportAchievement("Done");
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"LoadAchievements"});
  // "Done" is queued too, although the service has it complete, because that can't be known before
  // the list is here.
  EXPECT_EQ(scene.social->Implementation()->QueuedAchievements(), (Lines{"Early", "Done"}));
  scene.Release("LoadAchievements");
  scene.Frames(1);
  EXPECT_EQ(SocialScene::Journal().back(), "Achievements count 2");
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"ReportProgress Early"})
      << "sent once the list came; the complete one is not sent";
  // Sending is not enough to mark it complete; that takes a successful answer.
  EXPECT_EQ(scene.social->Implementation()->AchievementCompleted("Early"), false);

  scene.social->ReportAchievement("Begun");
  // Answered before "Early", though sent after it. The log lines below follow the order of the
  // answers, not of the requests.
  scene.Release("ReportProgress Begun", false);
  scene.Release("ReportProgress Early");
  scene.Frames(1);
  // Copied into a variable so that both iterators below belong to the same vector.
  Lines journal = SocialScene::Journal();
  EXPECT_EQ(
      Lines(journal.end() - 2, journal.end()),
      (Lines{"Reporting Achievement: Begun (FAILED)", "Reporting Achievement: Early (SUCCESS)"}));
  EXPECT_EQ(scene.social->Implementation()->AchievementCompleted("Early"), true);
  EXPECT_EQ(scene.social->Implementation()->AchievementCompleted("Begun"), false);
  scene.social->ReportAchievement("Early");
  scene.social->ReportAchievement("Begun");
  EXPECT_EQ(scene.service.HeldCompletions(), Lines{"ReportProgress Begun"})
      << "a failed report is sent again; a complete one is not";
}

TEST(SocBase, ThePlayersNameIsTheSocialApis) {
  SocialScene scene;
  // The name holds a character outside ASCII, so the comparison also shows that its bytes pass
  // through unchanged.
  scene.service.SetLocalPlayerName([] { return "Zoë"; });
  scene.social->Init();
  // The sign-in was requested but its answer needs a frame, and until then the name is empty.
  EXPECT_EQ(scene.social->PlayerName(), "");
  scene.Frames(1);
  EXPECT_EQ(scene.social->PlayerName(), "Zoë");
}

}  // namespace
}  // namespace whirlix
