// games.db under the desktop games service: a file damaged inside its pages is kept aside and a
// new one made (at open or found later, the player keeping their id and the write that found
// it), another process's lock holds up the worker and never a frame, shutdown finishes the writes
// handed over, a "file:" data folder is a plain path, ties keep the order they were reached, and
// an older file is migrated with its scores in that order.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/services/LocalGamesService.h"
#include "support/SqliteConnection.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using engine::LeaderboardScoreData;
using engine::LeaderboardStart;
using engine::LeaderboardTimeSpan;
using engine::LocalGamesService;
using nlohmann::json;
using testing::TempDir;
using testing::TestEngine;

constexpr const char* Board = "CgkIwhirlix0EAIQAQ";

struct Service {
  explicit Service(fs::path dataDir = {})
      : game({}, {{"social.delay_ms", "0"}}, std::move(dataDir)),
        local(LocalGamesService::Of(game.engine)) {
    local.SetLocalPlayerName(nullptr);
    local.Activate();
  }
  template <class T>
  void Await(const std::optional<T>& answered) {
    for (int i = 0; i < 600 && !answered; ++i) game.RunFrames(1);
    ASSERT_TRUE(answered.has_value()) << "no answer came";
  }
  bool SignIn() {
    std::optional<bool> answer;
    local.Authenticate([&](bool ok) { answer = ok; });
    Await(answer);
    return answer.value_or(false);
  }
  bool Report(std::int64_t score) {
    std::optional<bool> answer;
    local.ReportScore(score, Board, [&](bool ok) { answer = ok; });
    Await(answer);
    return answer.value_or(false);
  }
  // The board's players from the top, as (id, rank).
  std::vector<std::pair<std::string, int>> Top(
      LeaderboardTimeSpan span = LeaderboardTimeSpan::AllTime) {
    std::optional<LeaderboardScoreData> answer;
    local.LoadScores(Board, LeaderboardStart::TopScores, 10, engine::LeaderboardCollection::Public,
                     span, [&](const LeaderboardScoreData& data) { answer = data; });
    Await(answer);
    std::vector<std::pair<std::string, int>> rows;
    for (const auto& score : answer->scores) rows.emplace_back(score.userId, score.rank);
    return rows;
  }
  void SeedPlayer(const std::string& id, std::int64_t score) {
    local.Seed({{"players", {{{"id", id}, {"name", id}, {"scores", {{Board, score}}}}}}});
  }

  TestEngine game;
  LocalGamesService& local;
};

bool LogHas(const std::string& part) {
  auto lines = engine::Log::Recent(engine::Log::Capacity);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::vector<fs::path> KeptAside(const fs::path& folder) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with("games.db.corrupt-") && !name.ends_with("-journal")) {
      kept.push_back(entry.path());
    }
  }
  return kept;
}

// Overwrites the pages from `first` (from 1; the first page, with the header and the schema,
// stays readable) to the end, and moves the change counter on, as another process's write does,
// so that a running connection reads the file again. 0 damages the last page alone.
void DamagePages(const fs::path& file, std::size_t first) {
  std::fstream db(file, std::ios::in | std::ios::out | std::ios::binary);
  unsigned char header[100];
  db.read(reinterpret_cast<char*>(header), sizeof header);
  std::size_t pageSize = header[16] << 8 | header[17];
  std::size_t size = fs::file_size(file);
  ASSERT_GT(size, 2 * pageSize) << "a file with pages to damage";
  std::size_t from = first == 0 ? size - pageSize : first * pageSize;
  db.seekp(static_cast<std::streamoff>(from));
  db << std::string(size - from, '\xff');
  ++header[27];
  db.seekp(24);
  db.write(reinterpret_cast<const char*>(header + 24), 4);
}

// A connection of another process.
using Connection = testing::SqliteConnection;

TEST(GamesStore, ADamagedFileIsKeptAsideAndTheGameGoesOnWithANewOne) {
  for (bool whileRunning : {false, true}) {
    SCOPED_TRACE(whileRunning ? "found while running" : "found at open");
    TempDir folder;
    fs::path file = folder.Path() / "games.db";
    std::string me;
    std::optional<Service> running(folder.Path());
    ASSERT_TRUE(running->SignIn());
    ASSERT_TRUE(running->Report(42));
    me = running->local.LocalUserId();
    if (!whileRunning) running.reset();
    // At open the check reads every page: one is enough, and the local player's stays readable.
    // While running, only the pages a statement reads are seen.
    DamagePages(file, whileRunning ? 1 : 0);
    std::uintmax_t damagedSize = fs::file_size(file);

    engine::Log::Clear();
    Service& service = whileRunning ? *running : running.emplace(folder.Path());
    if (!whileRunning) {
      ASSERT_TRUE(service.SignIn());
    }
    EXPECT_TRUE(service.Report(7)) << "the write that found the damage is made on the new file";
    EXPECT_TRUE(LogHas("is not a usable database"));
    EXPECT_EQ(service.local.LocalUserId(), me) << "the player keeps their id";
    EXPECT_EQ(service.Top(), (std::vector<std::pair<std::string, int>>{{me, 1}}));
    std::vector<fs::path> kept = KeptAside(folder.Path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fs::file_size(kept[0]), damagedSize) << "kept as it was";
    running.reset();

    // The next launch finds a sound file.
    engine::Log::Clear();
    Service next(folder.Path());
    ASSERT_TRUE(next.SignIn());
    EXPECT_EQ(next.local.LocalUserId(), me);
    EXPECT_EQ(next.Top(), (std::vector<std::pair<std::string, int>>{{me, 1}}));
    EXPECT_FALSE(LogHas("malformed"));
    EXPECT_EQ(KeptAside(folder.Path()).size(), 1u);
  }
}

TEST(GamesStore, ALockHeldByAnotherProcessHoldsUpTheAnswerButNoFrame) {
  TempDir folder;
  Service service(folder.Path());
  ASSERT_TRUE(service.SignIn());
  Connection other(folder.Path() / "games.db");
  other.Run("BEGIN EXCLUSIVE; INSERT INTO meta (key, value) VALUES ('other', 'process')");

  service.game.SetFrameDuration(1.0f / 60);  // frames in real time, as in a window
  std::optional<bool> reported;
  service.local.ReportScore(9, Board, [&](bool ok) { reported = ok; });
  service.game.RunFrames(10);
  // A frame that waited for the lock would have given up on it inside the frame and answered.
  EXPECT_FALSE(reported) << "the frames went on while the worker waits";

  other.Run("COMMIT");
  service.local.Database();  // the worker has done what it was given
  service.game.RunFrames(1);
  EXPECT_EQ(reported, true);
  EXPECT_EQ(service.local.Database().Ranking(Board, 0).size(), 1u);
}

TEST(GamesStore, ShutdownFinishesTheWritesHandedToTheWorker) {
  TempDir folder;
  {
    Service service(folder.Path());
    ASSERT_TRUE(service.SignIn());
    service.game.SetFrameDuration(1.0f / 60);
    service.local.ReportScore(9, Board, [](bool) {});
    service.game.RunFrames(1);  // the delay (none) is over: the write is the worker's
    service.game.engine.Shutdown();
  }
  Service next(folder.Path());
  ASSERT_TRUE(next.SignIn());
  auto top = next.Top();
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].first, next.local.LocalUserId());
}

TEST(GamesStore, ADataFolderNamedLikeAUriIsAPlainPath) {
  for (const char* name : {"file:runs#1", "file:a%41b?mode=ro"}) {
    TempDir scratch;
    fs::path before = fs::current_path();
    fs::current_path(scratch.Path());
    fs::create_directory(name);
    {
      Service service(name);
      EXPECT_TRUE(service.SignIn()) << name;
      EXPECT_TRUE(service.Report(5)) << name;
    }
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(scratch.Path() / name / "games.db")) << name;
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(scratch.Path())) {
      entries.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(entries, std::vector<std::string>{name}) << "nothing beside it";
  }
}

TEST(GamesStore, TiesKeepTheOrderTheyWereReached) {
  // Everything within one second. "me" is the local player's report, any other name a seeded
  // player's score; seeded ids sort against their arrival.
  struct Case {
    std::vector<std::pair<std::string, int>> events;
    std::vector<std::string> order;
  } cases[] = {
      {{{"zed", 30}, {"amy", 30}, {"me", 30}}, {"zed", "amy", "me"}},
      {{{"me", 30}, {"zed", 30}, {"amy", 30}}, {"me", "zed", "amy"}},
      {{{"me", 30}, {"amy", 30}, {"me", 30}, {"me", 12}}, {"me", "amy"}},  // reached once
      {{{"zed", 40}, {"amy", 30}, {"zed", 30}}, {"amy", "zed"}},  // a seed replaces the scores
  };
  for (const Case& c : cases) {
    Service service;
    service.local.SetClock([] { return std::int64_t{1'700'000'000}; });
    ASSERT_TRUE(service.SignIn());
    std::string me = service.local.LocalUserId();
    for (const auto& [who, score] : c.events) {
      if (who == "me") {
        ASSERT_TRUE(service.Report(score));
      } else {
        service.SeedPlayer(who, score);
      }
    }
    std::vector<std::pair<std::string, int>> expected;
    for (const std::string& who : c.order) expected.emplace_back(who == "me" ? me : who, 1);
    EXPECT_EQ(service.Top(), expected) << c.order.front();
    EXPECT_EQ(service.Top(LeaderboardTimeSpan::Daily), expected) << "over a day too";
  }
}

TEST(GamesStore, AnOlderFileIsMigratedWithItsScoresInTheOrderTheyCame) {
  TempDir folder;
  fs::path file = folder.Path() / "games.db";
  {
    // The first games.db: scores without a sequence, ties within a second.
    Connection old(file);
    old.Run(
        "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
        "CREATE TABLE players (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
        "CREATE TABLE scores (leaderboard TEXT NOT NULL, player TEXT NOT NULL,"
        " value INTEGER NOT NULL, time INTEGER NOT NULL);"
        "CREATE INDEX scores_by_board ON scores (leaderboard, player, value);"
        "CREATE TABLE achievements (player TEXT NOT NULL, achievement TEXT NOT NULL,"
        " percent REAL NOT NULL, completed INTEGER NOT NULL, time INTEGER NOT NULL,"
        " PRIMARY KEY (player, achievement));"
        "INSERT INTO meta VALUES ('localPlayer', 'g01234567890123456789');"
        "INSERT INTO scores VALUES ('" +
        std::string(Board) +
        "', 'zed', 10, 1700000000);"
        "INSERT INTO scores VALUES ('" +
        std::string(Board) +
        "', 'zed', 30, 1700000000);"
        "INSERT INTO scores VALUES ('" +
        std::string(Board) +
        "', 'amy', 30, 1700000000);"
        "INSERT INTO scores VALUES ('" +
        std::string(Board) +
        "', 'g01234567890123456789', 50,"
        " 1700000000);");
  }
  Service service(folder.Path());
  ASSERT_TRUE(service.SignIn());
  EXPECT_EQ(service.local.LocalUserId(), "g01234567890123456789");
  EXPECT_EQ(service.Top(), (std::vector<std::pair<std::string, int>>{
                               {"g01234567890123456789", 1}, {"zed", 2}, {"amy", 2}}));
  ASSERT_TRUE(service.Report(30));
  EXPECT_EQ(service.Top().size(), 3u) << "a report after the migration counts as before";
  Connection check(file);
  EXPECT_EQ(check.Number("PRAGMA user_version"), engine::GamesDatabase::SchemaVersion);
  EXPECT_EQ(check.Number("SELECT COUNT(*) FROM scores"), 5);
}

}  // namespace
}  // namespace whirlix
