// The HUD's rules on the game scene: the labels at start-up, a run's score and try, game over
// (best score, reports, results, rate offer, share control), the tutorial, leaving the
// results, the back key on the main menu, and the leaderboard panel.

#include "game/flow/Ui.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/flow/FlowScene.h"
#include "game/social/SocialSteps.h"

namespace whirlix {
namespace {

using testing::FlowScene;

// A whole run through the HUD: begun, `tickets` checkpoints, crashed.
void PlayRun(FlowScene& scene, int tickets) {
  // The HUD is called directly, without the car or the play control. Reset counts the try and
  // zeroes the score before the tickets are added. No frame runs in here, so callers see what
  // GameOver does at once and must run frames themselves for anything the controller does later.
  Ui& hud = scene.Hud();
  hud.Reset();
  for (int i = 0; i < tickets; ++i) hud.IncreaseScore();
  hud.GameOver();
}

// ---- start-up --------------------------------------------------------------------------------

TEST(Ui, InitWritesTheCoinsAndTheSwitchLabels) {
  // The two switches are opposite in each case, so labels written to each other's place would be
  // noticed.
  struct Case {
    bool sfx, music;
    int coins;
    const char* sfxLabel;
    const char* musicLabel;
  } cases[] = {{false, true, 0, "SfX off", "mUSIC oN"}, {true, false, 250, "SfX oN", "mUSIC off"}};
  for (const Case& c : cases) {
    FlowScene scene;
    scene.Profile().SetSfx(c.sfx);
    scene.Profile().SetMusic(c.music);
    scene.Profile().SetCoins(c.coins);
    // The scene's first frame has already initialised the HUD with the profile as it was then.
    // Init has to run again to pick up the values set above.
    scene.Hud().Init(scene.Root());
    EXPECT_EQ(scene.Text("Coins/Count"), std::to_string(c.coins));
    EXPECT_EQ(scene.Text("Settings/Page1/Sfx"), c.sfxLabel);
    EXPECT_EQ(scene.Text("Settings/Page1/Music"), c.musicLabel);
  }
}

// ---- a run -----------------------------------------------------------------------------------

TEST(Ui, ARunStartsFromZeroAndCountsATry) {
  FlowScene scene;
  PlayRun(scene, 3);
  EXPECT_EQ(scene.Hud().TicketsCount(), 3) << "the last run's count stays after it";
  // The first run has already counted one try, so the second Reset is measured against this value:
  // 1 becomes 2.
  int tries = scene.Profile().Tries();
  scene.Hud().Reset();
  EXPECT_EQ(scene.Hud().TicketsCount(), 0);
  EXPECT_EQ(scene.Text("Score"), "0");
  EXPECT_TRUE(scene.Child("Score").ActiveSelf());
  EXPECT_EQ(scene.Profile().Tries(), tries + 1);
}

TEST(Ui, EachCheckpointAddsATicketAndFlashesTheScore) {
  FlowScene scene;
  scene.Hud().Reset();
  for (int expected = 1; expected <= 3; ++expected) {
    EXPECT_EQ(scene.Hud().IncreaseScore(), expected);
    EXPECT_EQ(scene.Text("Score"), std::to_string(expected));
    EXPECT_EQ(scene.Screens().CurrentStateName(1), "Checkpoint");
    // The flash must be over before the next checkpoint. Otherwise "Checkpoint" could still be
    // current from the last round, and the check would pass without a new flash.
    scene.SettleScreens();
  }
}

TEST(Ui, GameOverReportsTheScoreAndEveryTicketAchievementReached) {
  FlowScene scene;
  Soc& social = scene.Social();
  const std::string a10 = social.Achievement10Tickets(), a25 = social.Achievement25Tickets(),
                    a50 = social.Achievement50Tickets(), a100 = social.Achievement100Tickets();
  // The cases sit on both sides of each threshold. A run reports every level it reaches, highest
  // first, and reports it again even if an earlier run did so: 24 tickets send the 10-ticket
  // achievement once more after the run with 10.
  struct Case {
    int tickets;
    std::vector<std::string> achievements;
  } cases[] = {{0, {}},
               {9, {}},
               {10, {a10}},
               {24, {a10}},
               {25, {a25, a10}},
               {49, {a25, a10}},
               {50, {a50, a25, a10}},
               {99, {a50, a25, a10}},
               {100, {a100, a50, a25, a10}},
               {130, {a100, a50, a25, a10}}};
  for (const Case& c : cases) {
    // One scene serves all the cases, so both report lists keep growing. The sizes before the run
    // mark where its own reports begin. A run without tickets still reports its score of 0, but no
    // achievement.
    std::size_t scoresBefore = social.ReportedScores().size();
    std::size_t achievementsBefore = social.ReportedAchievements().size();
    PlayRun(scene, c.tickets);
    ASSERT_EQ(social.ReportedScores().size(), scoresBefore + 1) << c.tickets;
    EXPECT_EQ(social.ReportedScores().back(),
              std::make_pair(social.LeaderboardInfamousDrivers(), std::int64_t{c.tickets}));
    std::vector<std::string> reported(
        social.ReportedAchievements().begin() + static_cast<long>(achievementsBefore),
        social.ReportedAchievements().end());
    EXPECT_EQ(reported, c.achievements) << c.tickets << " tickets";
  }
}

TEST(Ui, GameOverRaisesTheBestScoreAndFillsTheResults) {
  // The best score changes only when the run beats it: 3 and 5 tickets leave a best of 5, and 8
  // raise it to 8. The results then show 8 as the best too, so the profile must be updated before
  // the label is written.
  struct Case {
    int best, tickets, newBest;
  } cases[] = {{5, 3, 5}, {5, 5, 5}, {5, 8, 8}, {0, 0, 0}};
  for (const Case& c : cases) {
    std::string label = "best " + std::to_string(c.best) + ", run " + std::to_string(c.tickets);
    FlowScene scene;
    scene.Profile().SetBestScore(c.best);
    PlayRun(scene, c.tickets);
    EXPECT_EQ(scene.Profile().BestScore(), c.newBest) << label;
    EXPECT_EQ(scene.Text("Results/Score/Num"), std::to_string(c.tickets)) << label;
    EXPECT_EQ(scene.Text("Results/Best/Num"), std::to_string(c.newBest)) << label;
    EXPECT_FALSE(scene.Child("Score").ActiveSelf()) << label << ": the run's score goes";
    EXPECT_EQ(scene.State(), "Show Results") << label;
  }
}

TEST(Ui, GameOverStoresTheProfileAtOnce) {
  // The directory is declared before both scenes because the second reads what the first wrote
  // there, so it must outlive them.
  testing::TempDir data;
  {
    // The inner block destroys this scene before the next one opens the same directory. The score
    // and the try can only come from what was stored during the run itself.
    FlowScene killed({}, data.Path());
    PlayRun(killed, 7);
  }  // gone without pausing or quitting, as a killed game goes
  FlowScene next({}, data.Path());
  EXPECT_EQ(next.Profile().BestScore(), 7);
  EXPECT_EQ(next.Profile().Tries(), 1);
}

TEST(Ui, TheRateOfferFollowsTriesAndRating) {
  // PlayRun counts one more try before the game is over, so 9 recorded tries make this the tenth
  // and the offer appears, while 8 make it the ninth and it does not. A player who has already
  // rated is not asked.
  struct Case {
    int recorded;  // tries before the run
    bool rated, offered;
  } cases[] = {{8, false, false}, {9, false, true}, {9, true, false}, {15, false, true}};
  for (const Case& c : cases) {
    std::string label = std::to_string(c.recorded) + " tries" + (c.rated ? ", rated" : "");
    FlowScene scene;
    scene.RecordTries(c.recorded);
    scene.Profile().SetRated(c.rated);
    PlayRun(scene, 2);
    EXPECT_EQ(scene.Child("Results/BottomPopUp/PopUpRate").ActiveSelf(), c.offered) << label;
    EXPECT_EQ(scene.Screens().GetBool("Show Bottom PopUp"), c.offered) << label;
    EXPECT_FALSE(scene.Child("Results/BottomPopUp/PopUpVideoAds").ActiveSelf()) << label;
    // GameOver chooses the offer and sets the parameter at once, but the panel that holds it is
    // brought in by the controller after the card and is checked only when the results have
    // settled.
    scene.game.RunFrames(FlowScene::ResultsSettleFrames);
    EXPECT_EQ(scene.Child("Results/BottomPopUp").ActiveSelf(), c.offered) << label;
  }
}

TEST(Ui, ARunWithoutTicketsHasNothingToShare) {
  // One ticket is the smallest run worth sharing. The share control and the photo's parameter
  // change together, so a run without tickets also skips the photo state.
  struct Case {
    int tickets;
    bool share;
  } cases[] = {{0, false}, {1, true}, {12, true}};
  for (const Case& c : cases) {
    FlowScene scene;
    PlayRun(scene, c.tickets);
    EXPECT_EQ(scene.Child("Results/Share").ActiveSelf(), c.share) << c.tickets;
    EXPECT_EQ(scene.Screens().GetBool("Show Radar Photo"), c.share) << c.tickets;
  }
}

TEST(Ui, TheTutorialShowsInTheFirstFourRuns) {
  // Reset counts the run before GameOver looks at the tries. With 2 recorded the run is the third,
  // and game over hides the tutorial; with 3 it is the fourth, and the tutorial stays as it was.
  // The last two cases show that from the fifth run on neither call touches it, whether it was
  // shown or hidden.
  struct Case {
    int recorded;  // tries before the run
    bool before, inRun, afterRun;
  } cases[] = {
      {0, false, true, false},  {2, false, true, false},
      {3, false, true, true},  // the run counts the fourth try: game over leaves it as it is
      {4, false, false, false}, {4, true, true, true},
  };
  for (const Case& c : cases) {
    std::string label = std::to_string(c.recorded) + " tries, tutorial " +
                        (c.before ? "shown" : "hidden") + " before";
    FlowScene scene;
    scene.RecordTries(c.recorded);
    engine::GameObject& tutorial = scene.Child("Tutorial");
    tutorial.SetActive(c.before);
    scene.Hud().Reset();
    EXPECT_EQ(tutorial.ActiveSelf(), c.inRun) << label;
    scene.Hud().GameOver();
    EXPECT_EQ(tutorial.ActiveSelf(), c.afterRun) << label;
  }
}

TEST(Ui, HidingTheResultsSaysWhereToGo) {
  // Going to the menu leaves the tutorial's parameter off even for a new player. For a restart it
  // depends on the tries before the new run is counted: 3 still give a tutorial, 4 do not.
  struct Case {
    bool mainMenu;
    int recorded;
    bool tutorial;
  } cases[] = {{true, 0, false}, {false, 3, true}, {false, 4, false}};
  for (const Case& c : cases) {
    std::string label = std::string(c.mainMenu ? "to the menu" : "a restart") + " with " +
                        std::to_string(c.recorded) + " tries";
    FlowScene scene;
    scene.RecordTries(c.recorded);
    // GameOver is called without Reset, so the tries stay exactly as recorded.
    scene.Hud().GameOver();
    scene.Hud().HideResults(c.mainMenu);
    EXPECT_EQ(scene.Screens().GetBool("Show Main Menu"), c.mainMenu) << label;
    EXPECT_EQ(scene.Screens().GetBool("Show Tutorial"), c.tutorial) << label;
    EXPECT_EQ(scene.State(), "Hide Results") << label;
    // GameOver has put the run's score away and HideResults must not bring it back; that is left
    // to the next Reset.
    EXPECT_FALSE(scene.Child("Score").ActiveSelf()) << label;
  }
}

TEST(Ui, ShowMainMenuBringsTheMenuBack) {
  FlowScene scene;
  PlayRun(scene, 1);
  scene.SettleScreens();
  scene.Hud().ShowMainMenu();
  EXPECT_EQ(scene.State(), "Show Main Menu");
}

TEST(Ui, ThePlayerNameIsShownAsGiven) {
  FlowScene scene;
  // The text holds letters outside ASCII and is longer than 12 characters. It must come through
  // whole, unlike the names in the leaderboard rows, which are cut.
  scene.Hud().SetPlayerName("Zoë Ünal, the third");
  EXPECT_EQ(scene.Text("Name"), "Zoë Ünal, the third");
  EXPECT_EQ(scene.Hud().PlayerName(), "Zoë Ünal, the third");
}

// ---- the back key ----------------------------------------------------------------------------

TEST(Ui, TheBackKeyQuitsFromTheMainMenuOnly) {
  struct Case {
    const char* state;
    bool quits;
  } cases[] = {{"Show Main Menu", true},    {"Hide Main Menu", false}, {"Show Score", false},
               {"Show Tutorial", false},    {"Show Results", false},   {"Show Garage", false},
               {"Show Leaderboard", false}, {"Show Settings", false}};
  for (const Case& c : cases) {
    // Each case needs a fresh scene, since the quit request from the first one would otherwise
    // still be set in the next.
    FlowScene scene;
    scene.Screens().Play(c.state);
    scene.PressBack();
    EXPECT_EQ(scene.game.engine.Application().IsQuitting(), c.quits) << c.state;
  }
}

TEST(Ui, WithoutTheBackKeyTheMainMenuStays) {
  FlowScene scene;
  scene.game.RunFrames(5);
  EXPECT_FALSE(scene.game.engine.Application().IsQuitting());
}

// ---- the leaderboard panel -------------------------------------------------------------------

std::vector<engine::GameObject*> Rows(FlowScene& scene) {
  std::vector<engine::GameObject*> rows;
  for (engine::Transform* row : scene.Child("Leaderboard/List").Transform().Children()) {
    // Replaced rows remain children until the frame ends, so those already marked for destruction
    // are skipped. The pointers belong to the scene and are good only while their rows live.
    if (!row->GameObject().DestroyRequested()) rows.push_back(&row->GameObject());
  }
  return rows;
}

const std::string& RowText(engine::GameObject& row, const char* part) {
  return row.Transform().Find(part)->GameObject().RequireComponent<engine::TextMesh>().Text();
}

engine::Color RowColor(engine::GameObject& row, const char* part) {
  return row.Transform().Find(part)->GameObject().RequireComponent<engine::TextMesh>().GetColor();
}

TEST(Ui, HighScoresBuildOneRowPerEntry) {
  // Names are cut to 12 characters, not bytes: "Zoë Ünal Özt" is 12 characters but 15 bytes in
  // UTF-8. The last score does not fit in 32 bits, and the ranks start at 11 to show that the
  // number comes from the entry and not from the row's position.
  struct Case {
    Soc::LeaderboardEntry entry;
    const char* no;
    const char* name;
    const char* score;
  } cases[] = {
      {{"u1", "Ann", 4096, 11}, "11.", "Ann", "4096"},
      {{"u2", "TwelveLetter", 30, 12}, "12.", "TwelveLetter", "30"},
      {{"u3", "ThirteenChars", 20, 13}, "13.", "ThirteenChar", "20"},
      {{"u4", "Zoë Ünal Öztürk", 9000000000, 14}, "14.", "Zoë Ünal Özt", "9000000000"},
  };
  std::vector<Soc::LeaderboardEntry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  FlowScene scene;
  scene.Hud().SetHighScores(entries);
  std::vector<engine::GameObject*> rows = Rows(scene);
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    engine::GameObject& row = *rows[i];
    EXPECT_EQ(RowText(row, "No"), cases[i].no);
    EXPECT_EQ(RowText(row, "Name"), cases[i].name);
    EXPECT_EQ(RowText(row, "Score"), cases[i].score);
    // Rows go down by 0.07 each from the top of the list, so the fourth one lies at -0.21.
    EXPECT_EQ(row.Transform().LocalPosition(),
              (engine::Vector3{0, -0.07f * static_cast<float>(i), 0}));
    EXPECT_TRUE(row.ActiveSelf());
  }
}

TEST(Ui, AnUpdateReplacesTheOldRowsAtTheEndOfTheFrame) {
  FlowScene scene;
  engine::Transform& list = scene.Child("Leaderboard/List").Transform();
  scene.Hud().SetHighScores({{"a", "A", 3, 1}, {"b", "B", 2, 2}, {"c", "C", 1, 3}});
  scene.game.RunFrames(1);
  scene.Hud().SetHighScores({{"d", "D", 9, 1}});
  // Three old rows and one new one make four. Destruction is only requested by the update and
  // carried out at the end of the frame.
  EXPECT_EQ(list.ChildCount(), 4) << "the old rows stay until the frame ends";
  scene.game.RunFrames(1);
  ASSERT_EQ(list.ChildCount(), 1);
  EXPECT_EQ(RowText(list.GetChild(0).GameObject(), "Name"), "D");
  scene.Hud().SetHighScores({});
  scene.game.RunFrames(1);
  EXPECT_EQ(list.ChildCount(), 0) << "an empty list clears the panel";
}

TEST(Ui, ThePlayersRowsAreYellow) {
  // The engine's standard yellow.
  const engine::Color Yellow{1, 0.92156863f, 0.015686275f, 1};
  // A row is coloured by its rank alone. All entries share one id, and in a tie both rows of the
  // player's rank turn yellow. Without a known rank, or with one that is not on the page, all rows
  // stay white.
  struct Case {
    const char* label;
    std::optional<int> playerRank;
    std::vector<int> rowRanks;
    std::vector<bool> yellow;
  } cases[] = {
      {"rank 3", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"a tie", 2, {1, 2, 2, 4}, {0, 1, 1, 0}},
      {"not on the page", 40, {1, 2}, {0, 0}},
      {"no rank known", std::nullopt, {1, 2}, {0, 0}},
  };
  for (const Case& c : cases) {
    FlowScene scene;
    const std::string& board = scene.Social().LeaderboardInfamousDrivers();
    // The player's rank has to be in place before the rows are built, as the colours are read
    // straight after SetHighScores with no frame in between.
    if (c.playerRank) testing::RankThePlayer(scene.game, scene.Social(), board, *c.playerRank);
    std::vector<Soc::LeaderboardEntry> entries;
    for (int rank : c.rowRanks) entries.push_back({"id", "name", 100 - rank, rank});
    scene.Hud().SetHighScores(entries);
    std::vector<engine::GameObject*> rows = Rows(scene);
    ASSERT_EQ(rows.size(), c.yellow.size()) << c.label;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      engine::Color expected = c.yellow[i] ? Yellow : engine::Color::White();
      for (const char* part : {"No", "Name", "Score"}) {
        EXPECT_EQ(RowColor(*rows[i], part), expected) << c.label << ", row " << i << " " << part;
      }
    }
  }
}

TEST(Ui, TheRankLineReadsWithItsOrdinal) {
  // Numbers ending in 11, 12 and 13 take "th" although 1, 2 and 3 do not, so 111 gives "111th" but
  // 101 gives "101st". The count gets an ordinal by the same rule. Rank 0 stands for an unranked
  // player and is shown as the count itself: 0 of 57 reads "57th".
  struct Case {
    int rank;
    std::uint64_t count;
    const char* value;
    const char* countText;
  } cases[] = {
      {1, 1234, "1st", "of 1234th"},     {2, 1234, "2nd", "of 1234th"},
      {3, 1234, "3rd", "of 1234th"},     {4, 1234, "4th", "of 1234th"},
      {11, 1234, "11th", "of 1234th"},   {12, 1234, "12th", "of 1234th"},
      {13, 1234, "13th", "of 1234th"},   {21, 1234, "21st", "of 1234th"},
      {22, 1234, "22nd", "of 1234th"},   {23, 1234, "23rd", "of 1234th"},
      {101, 1234, "101st", "of 1234th"}, {111, 1234, "111th", "of 1234th"},
      {5, 1234, "5th", "of 1234th"},     {1, 1, "1st", "of 1st"},
      {2, 22, "2nd", "of 22nd"},         {0, 57, "57th", "of 57th"},  // not ranked: last place
      {0, 1, "1st", "of 1st"},
  };
  FlowScene scene;
  // This has to be checked before the loop, because the first rank to arrive takes the loading
  // sign away.
  EXPECT_TRUE(scene.Child("Rank/Loading").ActiveSelf()) << "waiting for the first rank";
  for (const Case& c : cases) {
    scene.Hud().SetRank(c.rank, c.count);
    EXPECT_EQ(scene.Text("Rank/Value"), c.value) << c.rank << " of " << c.count;
    EXPECT_EQ(scene.Text("Rank/Count"), c.countText) << c.rank << " of " << c.count;
  }
  EXPECT_FALSE(scene.Child("Rank/Loading").ActiveSelf());
}

}  // namespace
}  // namespace whirlix
