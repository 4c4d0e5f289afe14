// The desktop games service: answers on the frame loop after the configured delay, sign-in that
// succeeds, fails or never answers, pages of scores around the player, the player count,
// persistence in games.db shared by two engines on one data folder, hostile names, seeding,
// held completions, and the native screens drawn as an overlay that holds the game's input.

#include "engine/services/LocalGamesService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/TapRouter.h"
#include "engine/physics/Collider.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/TextMesh.h"
#include "engine/services/GamesOverlay.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::LeaderboardCollection;
using engine::LeaderboardScoreData;
using engine::LeaderboardStart;
using engine::LeaderboardTimeSpan;
using engine::LocalGamesService;
using nlohmann::json;
using testing::TestEngine;
using Overrides = std::vector<std::pair<std::string, std::string>>;

// The board id that the helpers below use by default. The screen tests also expect it back word
// for word, as the title of the leaderboard screen and as the middle text of a line in the list of
// boards.
constexpr const char* Board = "CgkIwhirlix0EAIQAQ";

// An engine whose local service is the engine's client and social platform.
struct Service {
  // Builds the engine first, then takes the service that belongs to it. Settings go in as
  // overrides before the engine starts, so a test picks the delay or sign-in result here and not
  // later. With no data folder given, an empty path is passed on to TestEngine.
  explicit Service(Overrides overrides = {}, fs::path dataDir = {})
      : game({}, std::move(overrides), std::move(dataDir)),
        local(LocalGamesService::Of(game.engine)) {
    // The engine's own name for the player, not the game's.
    local.SetLocalPlayerName(nullptr);
    local.InitializeInstance(engine::GamesClientConfiguration::Builder().Build());
    // From here on Social::Active returns this service; until then the engine answers with its
    // offline platform.
    local.Activate();
  }

  void Frames(int count) { game.RunFrames(count); }
  // Runs frames until `answered` is set; at most 10 seconds.
  template <class T>
  void Await(const std::optional<T>& answered) {
    // 600 frames of 1/60 s make the 10 seconds. The loop stops at the first frame after which the
    // answer is there, so a short delay costs few frames.
    for (int i = 0; i < 600 && !answered; ++i) Frames(1);
    // A failed ASSERT leaves only this function, not the caller. That is why the helpers below
    // read the answer with value_or and not by dereferencing it.
    ASSERT_TRUE(answered.has_value()) << "no answer came";
  }
  // Signs in and waits. False means either that the sign-in was refused or that no answer came; in
  // the second case Await has already recorded a failure.
  bool SignIn() {
    std::optional<bool> answer;
    local.Authenticate([&](bool ok) { answer = ok; });
    Await(answer);
    return answer.value_or(false);
  }
  // Reports a score and waits until it is accepted, so a page asked for afterwards already counts
  // it. The player must be signed in, since a report made while signed out is answered with false.
  void Report(std::int64_t score, const std::string& board = Board) {
    std::optional<bool> answer;
    local.ReportScore(score, board, [&](bool ok) { answer = ok; });
    Await(answer);
    EXPECT_TRUE(answer.value_or(false)) << "report " << score;
  }
  // Loads one page of the shared board and waits for it. The callback receives a reference, so the
  // data is copied out to outlive the call. If nothing came, an empty LeaderboardScoreData is
  // returned after the failure is recorded.
  LeaderboardScoreData Page(LeaderboardStart start = LeaderboardStart::PlayerCentered,
                            LeaderboardCollection collection = LeaderboardCollection::Public,
                            LeaderboardTimeSpan span = LeaderboardTimeSpan::AllTime,
                            int rows = 10) {
    std::optional<LeaderboardScoreData> answer;
    local.LoadScores(Board, start, rows, collection, span,
                     [&](const LeaderboardScoreData& data) { answer = data; });
    Await(answer);
    return answer.value_or(LeaderboardScoreData{});
  }

  // Must stay above `local`: members are initialised in the order they are declared, and `local`
  // is a reference obtained from game.engine.
  TestEngine game;
  LocalGamesService& local;
};

// `count` other players on the board with scores `from`, `from` + 1, ...
void SeedOthers(LocalGamesService& local, int count, int from, const std::string& prefix) {
  // Ids are the prefix plus an index, so two groups on one board need different prefixes; with the
  // same prefix the second call would update the players of the first. SeedOthers(local, 3, 100,
  // "old") gives old0, old1 and old2 the scores 100, 101 and 102.
  json players = json::array();
  for (int i = 0; i < count; ++i) {
    players.push_back({{"id", prefix + std::to_string(i)},
                       {"name", prefix + " " + std::to_string(i)},
                       {"scores", {{Board, from + i}}}});
  }
  // The JSON library turns a braced list of pairs that start with a string into an object, so this
  // is {"players": [...]} and each "scores" above is an object from board id to score.
  local.Seed({{"players", players}});
}

bool LogHas(const std::string& part) {
  auto lines = engine::Log::Recent(engine::Log::Capacity);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// ---- answers on the frame loop ---------------------------------------------------------------

TEST(LocalGamesService, EveryAnswerComesOnALaterFrameAfterTheDelay) {
  // The frame count is the delay times 60: 300 ms is 18 frames and 1000 ms is 60. A delay of 0
  // still takes one frame, because an answer may not arrive inside the call that asked for it.
  struct Case {
    const char* delayMs;
    int frames;  // frames of 1/60 s after which the answer has come
  } cases[] = {{"0", 1}, {"300", 18}, {"1000", 60}};
  for (const Case& c : cases) {
    Service service(Overrides{{"social.delay_ms", c.delayMs}});
    service.Frames(1);
    std::optional<bool> answer;
    service.local.Authenticate([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer) << c.delayMs << " ms: never inside the call";
    // Stops one frame short of the expected one, so the next Frames(1) pins the exact frame. For a
    // delay of 0 this runs no frames at all.
    service.Frames(c.frames - 1);
    EXPECT_FALSE(answer) << c.delayMs << " ms: not before the delay";
    service.Frames(1);
    EXPECT_EQ(answer, true) << c.delayMs << " ms";
  }
}

TEST(LocalGamesService, SignInSucceedsFailsOrNeverAnswers) {
  struct Case {
    const char* setting;
    // Empty stands for a callback that is never called, which differs from one called with false.
    std::optional<bool> answer;
  } cases[] = {{"ok", true}, {"fail", false}, {"never", std::nullopt}};
  for (const Case& c : cases) {
    Service service(Overrides{{"social.signin", c.setting}});
    std::optional<bool> answer;
    service.local.Authenticate([&](bool ok) { answer = ok; });
    // Ten seconds of frames without Await, since Await would count the missing answer of the
    // "never" case as a failure.
    service.Frames(10 * 60);
    EXPECT_EQ(answer, c.answer) << c.setting;
    // A sign-in without an answer leaves the player signed out, just as a refused one does.
    bool in = c.answer.value_or(false);
    EXPECT_EQ(service.local.Authenticated(), in) << c.setting;
    EXPECT_EQ(service.local.LocalUserId().empty(), !in) << c.setting;
    // "Player" is the engine's own name, in use because the Service constructor clears the game's
    // name source.
    EXPECT_EQ(service.local.LocalUserName(), in ? "Player" : "") << c.setting;
    // The request is counted when it is made, whatever the answer, so "never" counts one too.
    EXPECT_EQ(service.local.SignInRequests(), 1);
  }
}

TEST(LocalGamesService, SignedOutEveryRequestFails) {
  // No sign-in here. The five requests below are only queued; nothing is awaited until Page.
  Service service;
  std::optional<bool> progress, report, load;
  std::optional<std::vector<engine::Achievement>> achievements;
  std::optional<std::vector<engine::UserProfile>> users;
  service.local.ReportProgress("a", 100, [&](bool ok) { progress = ok; });
  service.local.ReportScore(5, Board, [&](bool ok) { report = ok; });
  auto board = service.local.CreateLeaderboard();
  board->SetId(Board);
  board->LoadScores([&](bool ok) { load = ok; });
  service.local.LoadAchievements([&](std::vector<engine::Achievement> a) { achievements = a; });
  service.local.LoadUsers({"x"}, [&](std::vector<engine::UserProfile> u) { users = u; });
  // Page is what runs the frames. It has to come after the other requests: they were made earlier
  // with the same delay, so their answers are in by the time it returns.
  LeaderboardScoreData page = service.Page();
  EXPECT_FALSE(page.valid);
  EXPECT_EQ(progress, false);
  EXPECT_EQ(report, false);
  EXPECT_EQ(load, false);
  // Both lists must have arrived before they are dereferenced below. A failed load of achievements
  // or users has no flag of its own and shows as an empty list.
  ASSERT_TRUE(achievements && users);
  EXPECT_TRUE(achievements->empty());
  EXPECT_TRUE(users->empty());
}

TEST(LocalGamesService, BeforeActivationTheOfflinePlatformAnswersNoToEverything) {
  // A bare TestEngine, not Service, whose constructor would already activate the local service.
  TestEngine game;
  engine::SocialPlatform& offline = engine::Social::Active(game.engine);
  std::optional<bool> answer;
  offline.Authenticate([&](bool ok) { answer = ok; });
  // The offline platform keeps the same rule as the local one: its refusal comes a frame later,
  // not inside the call.
  EXPECT_FALSE(answer);
  game.RunFrames(1);
  EXPECT_EQ(answer, false);
  EXPECT_FALSE(engine::Social::Of(game.engine).Activated());
  LocalGamesService::Of(game.engine).Activate();
  EXPECT_EQ(&engine::Social::Active(game.engine),
            static_cast<engine::SocialPlatform*>(&LocalGamesService::Of(game.engine)));
}

// ---- pages of scores -------------------------------------------------------------------------

TEST(LocalGamesService, APageHoldsTenRowsCentredOnThePlayer) {
  // The page starts five ranks above the player and slides to stay within the board. With 20 above
  // and 2 below there are 23 players and the player is 21st: starting at rank 16 would leave only
  // eight rows, so the page moves back to ranks 14 to 23 and the player is in row 7.
  struct Case {
    int above, below;
    std::optional<int> firstRank;  // of the page
    int playerRow;                 // the player's place on the page, from 0
    std::size_t rows;
  } cases[] = {
      {20, 20, 16, 5, 10},  // in the middle: five above, four below
      {0, 20, 1, 0, 10},    // the best
      {3, 2, 1, 3, 6},      // fewer players than a page
      {20, 2, 14, 7, 10},   // near the end: the last ten
      {5, 20, 1, 5, 10},    // exactly five above
  };
  for (const Case& c : cases) {
    std::string label = std::to_string(c.above) + " above, " + std::to_string(c.below) + " below";
    Service service(Overrides{{"social.delay_ms", "0"}});
    // Scores from 1000 lie above the player's 500 and scores from 1 to at most 20 lie below it. No
    // two are equal, so each rank is a single place.
    SeedOthers(service.local, c.above, 1000, "up");
    SeedOthers(service.local, c.below, 1, "down");
    ASSERT_TRUE(service.SignIn());
    service.Report(500);
    LeaderboardScoreData page = service.Page();
    ASSERT_TRUE(page.valid) << label;
    // The count covers the whole board, not the rows on the page: 41 players in the first case
    // against 10 rows.
    EXPECT_EQ(page.approximateCount, static_cast<std::uint64_t>(c.above + c.below + 1)) << label;
    ASSERT_EQ(page.scores.size(), c.rows) << label;
    EXPECT_EQ(page.scores.front().rank, c.firstRank) << label;
    EXPECT_EQ(page.scores[c.playerRow].userId, service.local.LocalUserId()) << label;
    ASSERT_TRUE(page.playerScore) << label;
    EXPECT_EQ(page.playerScore->rank, c.above + 1) << label;
    EXPECT_EQ(page.playerScore->value, 500) << label;
    // A strict comparison works because this test has no ties; equal scores would fail it.
    for (std::size_t i = 1; i < page.scores.size(); ++i) {
      EXPECT_GT(page.scores[i - 1].value, page.scores[i].value) << label << ": best first";
    }
  }
}

TEST(LocalGamesService, EachPlayerCountsOnceWithTheirBestAndTiesShareARank) {
  Service service(Overrides{{"social.delay_ms", "0"}});
  service.local.Seed({{"players",
                       {{{"id", "a"}, {"name", "A"}, {"scores", {{Board, 40}}}},
                        {{"id", "b"}, {"name", "B"}, {"scores", {{Board, 30}}}},
                        {{"id", "c"}, {"name", "C"}, {"scores", {{Board, 30}}}}}}});
  ASSERT_TRUE(service.SignIn());
  // The best report is in the middle on purpose: 30 must replace 12, and the later 7 must not
  // replace 30. Three reports still add only one player to the count of four.
  for (int score : {12, 30, 7}) service.Report(score);
  LeaderboardScoreData page = service.Page(LeaderboardStart::TopScores);
  EXPECT_EQ(page.approximateCount, 4u);
  std::vector<std::pair<std::string, int>> ranks;
  for (const auto& score : page.scores) ranks.emplace_back(score.userId, score.rank);
  // The player's id is made by the service, so the expected list is built from it and not from a
  // literal.
  std::string me = service.local.LocalUserId();
  EXPECT_EQ(ranks,
            (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"c", 2}, {me, 2}}))
      << "equal bests share the rank, in the order they were reached";
  // The player's own score comes with the page even when the page starts at the top and not around
  // the player.
  EXPECT_EQ(page.playerScore->value, 30) << "the best of the player's reports";
}

TEST(LocalGamesService, TheCollectionAndTimeSpanChooseTheScores) {
  Service service(Overrides{{"social.delay_ms", "0"}});
  std::int64_t now = 1'700'000'000;
  // The clock reads `now` by reference, so changing the variable moves the service's time, counted
  // in seconds. It must be set before seeding, because the seeded scores are stamped with it.
  service.local.SetClock([&] { return now; });
  SeedOthers(service.local, 3, 100, "old");  // seeded "now", then the clock moves on
  ASSERT_TRUE(service.SignIn());
  service.Report(50);
  // Three days fall outside Daily and inside Weekly. The seeded scores and the 50 are now old, so
  // Daily sees only the player's 20, while Weekly and AllTime still see four players and a best of
  // 50.
  now += 3 * 24 * 60 * 60;
  service.Report(20);
  // The Social row counts one because the player has no friends here: the seeded players belong to
  // Public only.
  struct Case {
    LeaderboardCollection collection;
    LeaderboardTimeSpan span;
    std::uint64_t count;
    std::int64_t playerBest;
  } cases[] = {
      {LeaderboardCollection::Public, LeaderboardTimeSpan::AllTime, 4, 50},
      {LeaderboardCollection::Public, LeaderboardTimeSpan::Weekly, 4, 50},
      {LeaderboardCollection::Public, LeaderboardTimeSpan::Daily, 1, 20},
      {LeaderboardCollection::Social, LeaderboardTimeSpan::AllTime, 1, 50},
  };
  for (const Case& c : cases) {
    LeaderboardScoreData page = service.Page(LeaderboardStart::TopScores, c.collection, c.span);
    EXPECT_EQ(page.approximateCount, c.count);
    ASSERT_TRUE(page.playerScore);
    EXPECT_EQ(page.playerScore->value, c.playerBest);
  }
}

TEST(LocalGamesService, TheSocialLeaderboardLoadsTheFilteredUsersAndTheLocalScore) {
  Service service(Overrides{{"social.delay_ms", "0"}});
  // Gives p0 to p3 the scores 10, 11, 12 and 13. The player's 11 then ties with p1 behind 13 and
  // 12, which makes rank 3.
  SeedOthers(service.local, 4, 10, "p");
  ASSERT_TRUE(service.SignIn());
  service.Report(11);
  // An empty filter means everyone, here four others and the player. Unknown ids are dropped, so a
  // filter with no match loads successfully with no scores.
  struct Case {
    std::vector<std::string> filter;
    std::size_t scores;
  } cases[] = {{{}, 5}, {{"p1", "p3"}, 2}, {{"nobody"}, 0}};
  for (const Case& c : cases) {
    auto board = service.local.CreateLeaderboard();
    board->SetId(Board);
    board->SetUserFilter(c.filter);
    std::optional<bool> loaded;
    board->LoadScores([&](bool ok) { loaded = ok; });
    // Loading is already true here because the answer cannot come before a later frame.
    EXPECT_TRUE(board->Loading());
    service.Await(loaded);
    EXPECT_EQ(loaded, true);
    EXPECT_FALSE(board->Loading());
    EXPECT_EQ(board->Scores().size(), c.scores);
    // The local score does not depend on the filter: it is there even when the filter leaves out
    // the player, and its rank stays the one on the whole board.
    ASSERT_TRUE(board->LocalUserScore());
    EXPECT_EQ(board->LocalUserScore()->value, 11);
    EXPECT_EQ(board->LocalUserScore()->rank, 3);
  }
}

// ---- games.db --------------------------------------------------------------------------------

TEST(LocalGamesService, TwoEnginesOnOneDataFolderSeeWhatTheOtherReported) {
  // Declared before both engines so that it is destroyed after them, when neither uses the folder
  // any more.
  testing::TempDir folder;
  Service first(Overrides{{"social.delay_ms", "0"}}, folder.Path());
  ASSERT_TRUE(first.SignIn());
  first.Report(42);
  std::optional<bool> unlocked;
  // 100 percent completes the achievement; the second engine below must read it back as completed.
  first.local.ReportProgress("Get10", 100, [&](bool ok) { unlocked = ok; });
  first.Await(unlocked);
  EXPECT_TRUE(fs::exists(folder.Path() / "games.db"));

  // The first engine is still running at this point, so both have the same games.db in use.
  Service second(Overrides{{"social.delay_ms", "0"}}, folder.Path());
  ASSERT_TRUE(second.SignIn());
  EXPECT_EQ(second.local.LocalUserId(), first.local.LocalUserId()) << "one player per data folder";
  LeaderboardScoreData page = second.Page();
  ASSERT_EQ(page.scores.size(), 1u);
  EXPECT_EQ(page.scores[0].value, 42);
  std::optional<std::vector<engine::Achievement>> achievements;
  second.local.LoadAchievements([&](std::vector<engine::Achievement> a) { achievements = a; });
  second.Await(achievements);
  ASSERT_EQ(achievements->size(), 1u);
  EXPECT_EQ((*achievements)[0].id, "Get10");
  EXPECT_TRUE((*achievements)[0].completed);

  second.Report(77);
  // The first engine gets the new best without a restart or a new sign-in, so its pages cannot
  // come from a copy kept in memory since its own report.
  LeaderboardScoreData seenByFirst = first.Page();
  EXPECT_EQ(seenByFirst.playerScore->value, 77) << "and the other way round, while both run";
}

TEST(LocalGamesService, HostileNamesAreStoredAndReturnedUnchanged) {
  std::string thousand;
  for (int i = 0; i < 250; ++i) thousand += "aé東🚗";  // 1,000 characters, 2,500 bytes
  // Quotes, pieces of SQL, long and multi-byte text, a zero byte and an empty name. The name with
  // the zero byte is given its length of 10, since without it the string would end after "nul".
  const std::string names[] = {
      "O'Brien \"the\" `tick` \\slash",
      "Robert'); DROP TABLE players; --",
      "x' OR '1'='1",
      thousand,
      "Zoë Ünal, 東京, Ελλάδα 🚗",
      std::string("nul\0inside", 10),
      "",
  };
  Service service(Overrides{{"social.delay_ms", "0"}});
  std::string current;
  // The source is asked for the name again at sign-in, so changing `current` and signing in
  // renames the same player.
  service.local.SetLocalPlayerName([&] { return current; });
  json players = json::array();
  int i = 0;
  for (const std::string& name : names) {
    // The index keeps the ids apart and, above all, non-empty: the empty name gets the id "#6",
    // whereas an entry with an empty id would be skipped by the seeding.
    players.push_back(
        {{"id", name + "#" + std::to_string(i++)}, {"name", name}, {"scores", {{name, 1}}}});
  }
  service.local.Seed({{"players", players}});
  for (const std::string& name : names) {
    current = name;
    ASSERT_TRUE(service.SignIn());
    EXPECT_EQ(service.local.LocalUserName(), name);
    service.Report(9, name);  // the name as a board id too
    std::optional<std::vector<engine::UserProfile>> users;
    // The player goes first, so the seeded player k is expected at k + 1. The users must come back
    // in the order their ids were asked for.
    std::vector<std::string> ids = {service.local.LocalUserId()};
    for (const auto& player : players) ids.push_back(player["id"]);
    service.local.LoadUsers(ids, [&](std::vector<engine::UserProfile> u) { users = u; });
    service.Await(users);
    ASSERT_EQ(users->size(), ids.size());
    EXPECT_EQ((*users)[0].userName, name);
    for (std::size_t k = 0; k < std::size(names); ++k) {
      EXPECT_EQ((*users)[k + 1].id, ids[k + 1]);
      EXPECT_EQ((*users)[k + 1].userName, names[k]);
    }
  }
  // The reports add no boards of their own, since each goes to a board that the seed has already
  // made.
  EXPECT_EQ(service.local.Database().Leaderboards().size(), std::size(names)) << "every board";
  // Two entries: the seeded player with 1 and the local player with 9.
  EXPECT_EQ(service.local.Database().Ranking(names[1], 0).size(), 2u) << "the tables are all there";
}

TEST(LocalGamesService, SeedsAddPlayersAndSkipBadEntriesWithTheirPlace) {
  testing::TempDir scratch;
  fs::path file = scratch.Path() / "seed.json";
  // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
  // before the service reads it.
  std::ofstream(file) << R"({"players": [
      {"id": "ann", "name": "Ann", "scores": {")"
                      << Board << R"(": 30}},
      {"id": "", "name": "Nobody"},
      {"id": "bob", "name": "Bob", "scores": {")"
                      << Board << R"(": "many"}},
      {"id": "cat", "name": "Cat"}
  ]})";
  Service service(Overrides{{"social.delay_ms", "0"}, {"social.seed", file.string()}});
  ASSERT_TRUE(service.SignIn());  // opens games.db, which applies the seed
  EXPECT_TRUE(LogHas("players[1]: needs a non-empty \"id\""));
  EXPECT_TRUE(LogHas("players[2]: \"scores\" must map"));
  // Ann and Cat. An entry without "scores" is fine, but a score that is not a number drops the
  // whole entry, so Bob is not stored even as a name.
  EXPECT_TRUE(LogHas("2 players added or updated"));
  EXPECT_EQ(service.local.Database().PlayerName("ann"), "Ann");
  EXPECT_EQ(service.local.Database().PlayerName("cat"), "Cat");
  EXPECT_FALSE(service.local.Database().PlayerName("bob"));
  // Ann alone: Cat has no score, and the player has signed in without reporting one.
  EXPECT_EQ(service.Page().approximateCount, 1u);

  // Seeding again replaces the seeded scores instead of adding to them.
  service.local.SeedFromFile(file.string());
  EXPECT_EQ(service.local.Database().Ranking(Board, 0).size(), 1u);

  // A seed file that cannot be read is logged and leaves the service running; it does not throw.
  service.local.SeedFromFile((scratch.Path() / "missing.json").string());
  EXPECT_TRUE(LogHas("missing.json: cannot be read"));
}

TEST(LocalGamesService, AnUnreadableDatabaseIsKeptAsideAndANewOneMade) {
  testing::TempDir folder;
  // Two unusable files one after the other (within the same second): both are kept.
  for (char filler : {'x', 'y'}) {
    // Opening the stream empties the file first, so the second round also destroys the good
    // database left by the first. The service of that round is gone by then, as it lives inside
    // the loop.
    std::ofstream(folder.Path() / "games.db") << std::string(4096, filler);
    Service service(Overrides{{"social.delay_ms", "0"}}, folder.Path());
    ASSERT_TRUE(service.SignIn());
    service.Report(3);
    EXPECT_TRUE(LogHas("is not a usable database"));
    // The new database works at once and holds nothing but the score just reported.
    EXPECT_EQ(service.Page().scores.size(), 1u);
  }
  // The first byte tells which bad file was kept. Had the second taken the name of the first and
  // overwritten it, only 'y' would be left.
  std::set<char> kept;
  for (const auto& entry : fs::directory_iterator(folder.Path())) {
    if (!entry.path().filename().string().starts_with("games.db.corrupt-")) continue;
    std::ifstream in(entry.path());
    kept.insert(static_cast<char>(in.get()));
  }
  EXPECT_EQ(kept, (std::set<char>{'x', 'y'}));
}

// ---- held completions ------------------------------------------------------------------------

TEST(LocalGamesService, HeldCompletionsGoInTheOrderReleasedAndMayFail) {
  Service service(Overrides{{"social.delay_ms", "0"}});
  ASSERT_TRUE(service.SignIn());
  service.local.HoldCompletions(true);
  std::vector<std::string> order;
  service.local.ReportScore(5, Board,
                            [&](bool ok) { order.push_back(ok ? "score ok" : "score failed"); });
  service.local.ReportProgress("A", 100,
                               [&](bool ok) { order.push_back(ok ? "a ok" : "a failed"); });
  service.local.LoadUsers({}, [&](std::vector<engine::UserProfile>) { order.push_back("users"); });
  // Held answers are listed in the order of the requests, each with the call and its main
  // arguments. ReleaseCompletion takes an index into this list.
  EXPECT_EQ(service.local.HeldCompletions(),
            (std::vector<std::string>{"ReportScore " + std::string(Board) + " 5",
                                      "ReportProgress A", "LoadUsers"}));
  service.Frames(60);
  EXPECT_TRUE(order.empty()) << "held";
  // Lets go of ReportProgress with a failure. The list is then ReportScore and LoadUsers, so index
  // 0 below is still the score. A release does not call back at once either; the answer comes with
  // the next frame.
  service.local.ReleaseCompletion(1, false);
  service.Frames(1);
  service.local.ReleaseCompletion(0);
  service.Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"a failed", "score ok"}));
  service.local.HoldCompletions(false);
  service.Frames(1);
  EXPECT_EQ(order.back(), "users") << "letting go sends what waits";
  // Nothing waits any more, so even index 0 is out of range.
  EXPECT_THROW(service.local.ReleaseCompletion(0), std::out_of_range);
  std::optional<std::vector<engine::Achievement>> achievements;
  service.local.LoadAchievements([&](std::vector<engine::Achievement> a) { achievements = a; });
  service.Await(achievements);
  EXPECT_TRUE(achievements->empty()) << "the failed report stored nothing";
}

// ---- the native screens ----------------------------------------------------------------------

const std::string& TextAt(TestEngine& game, const std::string& path) {
  engine::GameObject* object = game.World().FindPath(path);
  // Throwing fails the test with the path in the message, where going on would dereference null.
  if (!object) throw std::runtime_error("no object " + path);
  return object->RequireComponent<engine::TextMesh>().Text();
}

// Fixed frames in which the back key goes down in the first one and up in the next.
struct BackKeyOnce final : engine::Platform {
  void PollEvents(engine::Engine& e) override {
    // Only the first poll sees 0 and presses the key; the later ones release it, so the game gets
    // a single key press and not a held key.
    e.Input().SetKey(engine::KeyCode::Escape, frames++ == 0);
  }
  float FrameDuration(engine::Engine&) override { return engine::Time::HeadlessDeltaTime; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return true; }
  int frames = 0;
};

TEST(LocalGamesService, TheLeaderboardScreenListsTheBoardAndClosesByTapOrBackKey) {
  for (bool backKey : {false, true}) {
    Service service(Overrides{{"social.delay_ms", "0"}});
    // Called before signing in on purpose; it must neither open a screen nor sign the player in.
    service.local.ShowLeaderboardUI(Board);
    EXPECT_EQ(engine::GamesOverlay::Find(service.game.engine), nullptr) << "signed out: nothing";
    // Twelve others, none on the player's 105 (a tie would be ordered by who reached it first,
    // which the clock's second decides).
    SeedOthers(service.local, 6, 99, "p");
    SeedOthers(service.local, 6, 106, "q");
    ASSERT_TRUE(service.SignIn());
    service.Report(105);
    service.local.ShowLeaderboardUI(Board);
    engine::GamesOverlay* overlay = engine::GamesOverlay::Find(service.game.engine);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->Title(), Board);
    ASSERT_EQ(overlay->Lines().size(), 10u);
    // 13 players: the player is 7th, in the middle of the page of ranks 2 to 11.
    EXPECT_EQ(TextAt(service.game, "/GamesOverlay/Lines/Line1/Left"), "2.");
    // Object names count from 1 and Lines() from 0, so Line6 is index 5. The page starts at rank
    // 2, which puts the 7th player there.
    EXPECT_EQ(TextAt(service.game, "/GamesOverlay/Lines/Line6/Middle"), "Player");
    EXPECT_EQ(TextAt(service.game, "/GamesOverlay/Lines/Line6/Right"), "105");
    for (std::size_t i = 0; i < overlay->Lines().size(); ++i) {
      EXPECT_EQ(overlay->Lines()[i].highlighted, i == 5) << "line " << i;
    }
    service.Frames(1);
    // The backdrop takes a tap anywhere off the close control.
    auto& router = *service.game.engine.GetModule<engine::TapRouter>();
    engine::Collider* picked = router.Pick(service.game.engine, {20, 20});
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(picked->GameObject().Name(), "Backdrop");
    if (backKey) {
      service.game.engine.SetPlatform(std::make_unique<BackKeyOnce>());
    } else {
      auto point = router.TapPointOf(service.game.engine,
                                     *service.game.World().FindPath("/GamesOverlay/Close"));
      // TapPointOf gives no point when the control cannot be tapped, so this catches a hidden or
      // covered control before the tap is queued.
      ASSERT_TRUE(point) << "the close control shows";
      service.game.engine.QueueTap(*service.game.World().FindPath("/GamesOverlay/Close"));
    }
    // Both ways close the screen within one frame: the queued tap and the key from the new
    // platform are handled in it.
    service.Frames(1);
    EXPECT_EQ(engine::GamesOverlay::Find(service.game.engine), nullptr)
        << (backKey ? "key" : "tap");
    // Find already returns null in the closing frame, but the overlay's objects are only looked
    // for after one more frame, when their removal must be complete.
    service.Frames(1);
    EXPECT_EQ(service.game.World().FindTopLevel("GamesOverlay"), nullptr) << "removed";
  }
}

// A component of the game that reads the keys and touches every frame, as the back controls and
// the steering do.
struct GameReader final : engine::Component {
  void Update() override {
    const engine::Input& input = Engine().Input();
    backKeys += input.GetKeyDown(engine::KeyCode::Escape);
    // The || chain adds 0 or 1, so a frame with several things pressed counts once.
    pressed += input.GetKey(engine::KeyCode::LeftArrow) || input.AnyKey() ||
               input.TouchCount() > 0 || input.GetMouseButton();
  }
  int backKeys = 0;
  int pressed = 0;  // frames in which something was pressed
};

TEST(LocalGamesService, WhileTheScreenIsOpenTheGameHearsNoKeysOrTouches) {
  // Closed by the back key, or by a real tap on the close control (pressed, released a frame
  // later), in the script's frame 6; afterwards the game hears the back key again.
  for (std::string close : {"keydown Escape", "tap /GamesOverlay/Close"}) {
    Service service(Overrides{{"social.delay_ms", "0"}});
    ASSERT_TRUE(service.SignIn());
    auto& reader = service.game.World().CreateObject("Game").AddComponent<GameReader>();
    service.local.ShowLeaderboardUI(Board);
    // Script frames are absolute, so the commands are shifted by the frames already run.
    long long from = service.game.engine.Time().FrameCount();
    std::string script;
    // Frames 1 to 4 press the arrow and the touch and let both go under the open screen. Frame 6
    // closes it, and frame 10 presses the back key for the game. After a tap, the keyup in frame 7
    // has no key to release.
    for (auto [frame, command] : {std::pair{1, "keydown Left"}, {2, "press 300 300"},
                                  {3, "release 300 300"}, {4, "keyup Left"},
                                  {6, close.c_str()}, {7, "keyup Escape"},
                                  {10, "keydown Escape"}, {11, "keyup Escape"}}) {
      script += std::to_string(from + frame) + " " + command + "\n";
    }
    engine::ParsedScript parsed = engine::ParseScript(script);
    ASSERT_TRUE(parsed.Ok()) << parsed.error->reason;
    service.game.engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>(
        engine::ScriptCursor(std::move(parsed.commands))));

    service.Frames(6);  // to the end of the script's frame 5
    ASSERT_NE(engine::GamesOverlay::Find(service.game.engine), nullptr) << close;
    EXPECT_EQ(reader.pressed, 0) << "neither the arrow nor the touch: " << close;
    // Frames 6 and 7. The tap needs both, as it is released a frame after it is pressed.
    service.Frames(2);
    EXPECT_EQ(engine::GamesOverlay::Find(service.game.engine), nullptr) << close;
    EXPECT_EQ(reader.backKeys, 0) << "the key that closed the screen is its own: " << close;
    // Frames 8 to 11, with the second press of the back key in frame 10. It is the one press the
    // game should count, in both counters.
    service.Frames(4);
    EXPECT_FALSE(service.game.engine.Input().Held()) << close;
    EXPECT_EQ(reader.backKeys, 1) << "the game hears the back key again: " << close;
    EXPECT_EQ(reader.pressed, 1) << close;
  }
}

TEST(LocalGamesService, TheAchievementsAndLeaderboardsScreensListThePlayersState) {
  Service service(Overrides{{"social.delay_ms", "0"}});
  ASSERT_TRUE(service.SignIn());
  service.local.ShowAchievementsUI();
  EXPECT_EQ(TextAt(service.game, "/GamesOverlay/Lines/Empty"), "No achievements yet");
  // One finished and one partial achievement, since the two are shown differently: a word for 100
  // percent, the percentage for 40.
  for (auto [id, percent] : {std::pair{"Get10", 100.0}, std::pair{"Get25", 40.0}}) {
    std::optional<bool> done;
    service.local.ReportProgress(id, percent, [&](bool ok) { done = ok; });
    service.Await(done);
  }
  service.Report(12);
  service.local.ShowAchievementsUI();
  engine::GamesOverlay* overlay = engine::GamesOverlay::Find(service.game.engine);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Title(), "ACHIEVEMENTS");
  ASSERT_EQ(overlay->Lines().size(), 2u);
  EXPECT_EQ(overlay->Lines()[0].right, "UNLoCKED");
  EXPECT_EQ(overlay->Lines()[1].right, "40%");
  // Without a board id the screen lists the boards, each with the player's rank, the board's id
  // and the player's best.
  service.local.ShowLeaderboardUI();
  // Fetched again because the earlier pointer belongs to the screen that was just replaced.
  overlay = engine::GamesOverlay::Find(service.game.engine);
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->Title(), "LEADERBoARDS") << "one screen at a time: it replaced the other";
  ASSERT_EQ(overlay->Lines().size(), 1u);
  EXPECT_EQ(overlay->Lines()[0].middle, Board);
  EXPECT_EQ(overlay->Lines()[0].left, "1.");
  EXPECT_EQ(overlay->Lines()[0].right, "12");
  // Gives the replaced screen a frame to leave the world. The loop then counts the top-level
  // objects, as a search by name would not show a second one.
  service.Frames(1);
  int overlays = 0;
  for (auto* top : service.game.World().TopLevelTransforms()) {
    if (top->GameObject().Name() == "GamesOverlay") ++overlays;
  }
  EXPECT_EQ(overlays, 1);
}

}  // namespace
}  // namespace whirlix
