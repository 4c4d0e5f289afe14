#include "engine/services/GamesDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

#include <chrono>
#include <string_view>

#include "engine/crypto/Crypto.h"
#include "engine/services/GamesWorker.h"
#include "engine/storage/FileOps.h"
#include "engine/storage/SettingsStore.h"

// Index: statements; the schema and its migration; opening, checking and starting over; the
// local player; players; scores and rankings; achievements; transactions.

namespace engine {
namespace {

// Another process of the game may be writing: wait this long for its lock before failing. The
// wait is the games worker's, never the frame loop's.
constexpr int BusyTimeoutMs = 2000;

constexpr const char* MemoryFile = ":memory:";

// ---- statements ------------------------------------------------------------------------------

// One prepared statement: bind by position (from 1), step, read columns (from 0).
class Statement {
 public:
  Statement(sqlite3* db, const char* sql, const char* purpose) : db(db), purpose(purpose) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(statement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::string_view text) {
    // The length is given, so any byte (quotes, NULs, multi-byte characters) goes in as it is.
    Check(sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return *this;
  }
  Statement& Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement, index, value));
    return *this;
  }
  Statement& Bind(int index, double value) {
    Check(sqlite3_bind_double(statement, index, value));
    return *this;
  }
  // True while there is a row to read.
  bool Step() {
    int result = sqlite3_step(statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    Fail();
  }
  void Run() {
    while (Step()) {
    }
  }
  // The first column of the only row (counts, pragmas).
  std::int64_t Single() {
    if (!Step()) throw GamesDatabaseError(std::string("games.db: ") + purpose + ": no answer");
    return Int(0);
  }
  // Ready to bind and run again.
  void Reset() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  std::string Text(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
  }
  std::int64_t Int(int column) const { return sqlite3_column_int64(statement, column); }
  double Real(int column) const { return sqlite3_column_double(statement, column); }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() {
    throw GamesDatabaseError(std::string("games.db: ") + purpose + ": " + sqlite3_errmsg(db),
                             sqlite3_extended_errcode(db));
  }

  sqlite3* db;
  const char* purpose;
  sqlite3_stmt* statement = nullptr;
};

void Exec(sqlite3* db, const char* sql, const char* purpose) {
  Statement(db, sql, purpose).Run();
}

// ---- the schema ------------------------------------------------------------------------------

// Version 1. Scores get a growing seq (AUTOINCREMENT never hands out a number twice), so that
// ties keep the order they were reached; bests holds each player's best per board, kept by the
// triggers, so rankings over all time are ranges of its index.
constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS scores (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
    "leaderboard TEXT NOT NULL, player TEXT NOT NULL, value INTEGER NOT NULL, "
    "time INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, player, value)",
    "CREATE INDEX IF NOT EXISTS scores_by_time ON scores (leaderboard, time)",
    "CREATE TABLE IF NOT EXISTS bests (leaderboard TEXT NOT NULL, player TEXT NOT NULL, "
    "value INTEGER NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (leaderboard, player)) "
    "WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS bests_by_rank ON bests (leaderboard, value DESC, seq)",
    // A higher score replaces the best; an equal one does not (the first to reach it stays).
    "CREATE TRIGGER IF NOT EXISTS scores_reach AFTER INSERT ON scores BEGIN "
    " INSERT INTO bests (leaderboard, player, value, seq)"
    "  VALUES (NEW.leaderboard, NEW.player, NEW.value, NEW.seq)"
    "  ON CONFLICT (leaderboard, player) DO UPDATE SET value = excluded.value, seq = excluded.seq"
    "  WHERE excluded.value > bests.value; "
    "END",
    // When the best goes, the best of what remains takes its place.
    "CREATE TRIGGER IF NOT EXISTS scores_forget AFTER DELETE ON scores BEGIN "
    " DELETE FROM bests WHERE leaderboard = OLD.leaderboard AND player = OLD.player"
    "  AND seq = OLD.seq;"
    " INSERT OR IGNORE INTO bests (leaderboard, player, value, seq)"
    "  SELECT leaderboard, player, value, seq FROM scores"
    "  WHERE leaderboard = OLD.leaderboard AND player = OLD.player"
    "  ORDER BY value DESC, seq ASC LIMIT 1; "
    "END",
    "CREATE TABLE IF NOT EXISTS achievements (player TEXT NOT NULL, achievement TEXT NOT NULL, "
    "percent REAL NOT NULL, completed INTEGER NOT NULL, time INTEGER NOT NULL, "
    "PRIMARY KEY (player, achievement))",
};

// A version 0 file has scores without seq: true when this one does.
bool ScoresWithoutSeq(sqlite3* db) {
  Statement columns(db, "SELECT name FROM pragma_table_info('scores')", "reading the scores");
  bool any = false;
  while (columns.Step()) {
    any = true;
    if (columns.Text(0) == "seq") return false;
  }
  return any;
}

// "g" and 20 decimal digits, from the kernel's random source.
std::string NewPlayerId() {
  std::string bytes = crypto::RandomBytes(20);
  std::string id = "g";
  for (char byte : bytes) id += static_cast<char>('0' + static_cast<unsigned char>(byte) % 10);
  return id;
}

bool AllTime(std::int64_t since) {
  return since <= 0;
}

// Rows read in ranking order (player, value) from place `first`; `firstRank` is the rank of the
// first row, and each later row shares the rank of the one before when its value is equal.
std::vector<GamesDatabase::Ranked> ReadRanked(Statement& read, std::int64_t first, int firstRank) {
  std::vector<GamesDatabase::Ranked> rows;
  while (read.Step()) {
    GamesDatabase::Ranked row{read.Text(0), read.Int(1), firstRank};
    if (!rows.empty()) {
      const auto& before = rows.back();
      row.rank =
          row.value == before.value ? before.rank : static_cast<int>(first + std::ssize(rows) + 1);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Each player's best since ?2 and the first score that reached it, best first.
constexpr const char* SpanRanking =
    "WITH best AS ("
    "  SELECT player, MAX(value) AS value FROM scores"
    "  WHERE leaderboard = ?1 AND time >= ?2 GROUP BY player),"
    " reached AS ("
    "  SELECT best.player AS player, best.value AS value, MIN(scores.seq) AS seq"
    "  FROM best JOIN scores ON scores.leaderboard = ?1 AND scores.player = best.player"
    "   AND scores.value = best.value AND scores.time >= ?2"
    "  GROUP BY best.player)"
    " SELECT player, value FROM reached ORDER BY value DESC, seq ASC";

}  // namespace

bool GamesDatabaseError::Unusable() const {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// ---- opening, checking and starting over -----------------------------------------------------

GamesDatabase::GamesDatabase(const std::filesystem::path& path) : file(path) {
  // An absolute path: SQLite would read a relative one that begins with "file:" as a URI.
  std::error_code error;
  if (file != MemoryFile) file = std::filesystem::absolute(file, error);
  if (error)
    throw GamesDatabaseError("games.db: no folder for " + path.string() + ": " + error.message());
  // No dump or screenshot may land on the database or the files SQLite keeps beside it.
  if (file != MemoryFile) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      ProtectFromOutput(file.string() + suffix);
  }
  try {
    OpenChecked();
  } catch (...) {
    Close();
    throw;
  }
}

GamesDatabase::~GamesDatabase() {
  Close();
}

void GamesDatabase::OpenChecked() {
  Open();
  try {
    Check();
    UpdateSchema();
  } catch (const GamesDatabaseError& error) {
    if (!error.Unusable()) {
      Close();
      throw;
    }
    StartOver(error.what());
  }
}

void GamesDatabase::Open() {
  // A plain path (never SQLITE_OPEN_URI); it is absolute, so no build's URI default applies.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // SQLite would create the file 0644 (and its journal with the file's mode): made first here,
  // 0600, since it lies in the data folder, beside the profile. Non-blocking, so a FIFO at the
  // name never waits; any failure is left for SQLite's open to report.
  if (int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
      fd >= 0)
    ::close(fd);
  if (sqlite3_open_v2(file.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    Close();
    throw GamesDatabaseError("games.db: cannot open " + file.string() + ": " + why);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, BusyTimeoutMs);
}

void GamesDatabase::Close() {
  if (db) sqlite3_close(db);
  db = nullptr;
}

void GamesDatabase::Check() {
  Statement check(db, "PRAGMA quick_check", "checking the file");
  std::string found;
  while (check.Step()) {
    std::string line = check.Text(0);
    if (line == "ok") continue;
    if (!found.empty()) found += "; ";
    found += line;
  }
  if (!found.empty()) {
    throw GamesDatabaseError("games.db: damaged: " + found, SQLITE_CORRUPT);
  }
}

void GamesDatabase::UpdateSchema() {
  if (Statement(db, "PRAGMA user_version", "reading the version").Single() >= SchemaVersion) {
    return;
  }
  Begin();
  try {
    // Another process may have brought it up to date while this one waited for the lock.
    if (Statement(db, "PRAGMA user_version", "reading the version").Single() < SchemaVersion) {
      bool migrate = ScoresWithoutSeq(db);
      if (migrate) {
        Exec(db, "DROP INDEX IF EXISTS scores_by_board", "migrating the scores");
        Exec(db, "ALTER TABLE scores RENAME TO scores_version0", "migrating the scores");
      }
      for (const char* sql : Schema) Exec(db, sql, "making the tables");
      if (migrate) {
        // The old rowids are the order the scores came in; the triggers fill bests.
        Exec(db,
             "INSERT INTO scores (leaderboard, player, value, time)"
             " SELECT leaderboard, player, value, time FROM scores_version0 ORDER BY rowid",
             "migrating the scores");
        Exec(db, "DROP TABLE scores_version0", "migrating the scores");
        GamesLog(LogLevel::Info, file.string() + ": scores given their order of arrival");
      }
      Exec(db, "PRAGMA user_version = 1", "setting the version");
    }
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

std::optional<std::string> GamesDatabase::StoredLocalPlayer() {
  if (!db) return std::nullopt;
  try {
    Statement read(db, "SELECT value FROM meta WHERE key = 'localPlayer'", "reading the player");
    if (read.Step()) return read.Text(0);
  } catch (const GamesDatabaseError&) {
    // Damaged past reading: the new file makes a new player.
  }
  return std::nullopt;
}

void GamesDatabase::StartOver(const std::string& reason) {
  if (!localPlayer) localPlayer = StoredLocalPlayer();
  Close();
  if (file != MemoryFile) {
    // A free name: a second unusable file within the same second keeps the first.
    const std::filesystem::path aside = KeepAsideName(file, std::chrono::system_clock::now());
    std::error_code renameError;
    std::filesystem::rename(file, aside, renameError);
    if (renameError) {
      throw GamesDatabaseError(
          "games.db: " + file.string() +
          " is not a usable database and cannot be moved aside: " + renameError.message());
    }
    // A journal left beside it belongs to the damaged file: the new one must not replay it.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
      std::filesystem::path companion = file.string() + suffix;
      std::error_code ignored;
      if (std::filesystem::exists(companion, ignored)) {
        std::filesystem::rename(companion, aside.string() + suffix, ignored);
      }
    }
    GamesLog(LogLevel::Error, file.string() + " is not a usable database (" + reason +
                                  "); kept as " + aside.string() + ", starting a new one");
  }
  Open();
  UpdateSchema();
  if (localPlayer) {
    Statement keep(db, "INSERT OR IGNORE INTO meta (key, value) VALUES ('localPlayer', ?1)",
                   "keeping the local player");
    keep.Bind(1, *localPlayer).Run();
  }
}

// ---- the local player ------------------------------------------------------------------------

std::string GamesDatabase::LocalPlayerId() {
  static constexpr const char* Select = "SELECT value FROM meta WHERE key = ?1";
  {
    Statement read(db, Select, "reading the local player");
    read.Bind(1, std::string_view("localPlayer"));
    if (read.Step()) return *(localPlayer = read.Text(0));
  }
  // Another process may make it at the same moment: the first one kept wins for both.
  Statement write(db, "INSERT OR IGNORE INTO meta (key, value) VALUES (?1, ?2)",
                  "making the local player");
  write.Bind(1, std::string_view("localPlayer")).Bind(2, NewPlayerId()).Run();
  Statement read(db, Select, "reading the local player");
  read.Bind(1, std::string_view("localPlayer"));
  if (!read.Step()) throw GamesDatabaseError("games.db: the local player was not kept");
  return *(localPlayer = read.Text(0));
}

// ---- players ---------------------------------------------------------------------------------

void GamesDatabase::PutPlayer(const std::string& id, const std::string& name) {
  Statement put(db,
                "INSERT INTO players (id, name) VALUES (?1, ?2) "
                "ON CONFLICT (id) DO UPDATE SET name = excluded.name",
                "storing a player");
  put.Bind(1, id).Bind(2, name).Run();
}

std::optional<std::string> GamesDatabase::PlayerName(const std::string& id) {
  Statement read(db, "SELECT name FROM players WHERE id = ?1", "reading a player");
  read.Bind(1, id);
  if (!read.Step()) return std::nullopt;
  return read.Text(0);
}

std::vector<UserProfile> GamesDatabase::Players(const std::vector<std::string>& ids) {
  std::vector<UserProfile> found;
  Statement read(db, "SELECT name FROM players WHERE id = ?1", "reading players");
  for (const std::string& id : ids) {
    read.Reset();
    read.Bind(1, id);
    if (read.Step()) found.push_back({id, read.Text(0)});
  }
  return found;
}

// ---- scores and rankings ---------------------------------------------------------------------

void GamesDatabase::AddScore(const std::string& leaderboard, const std::string& player,
                             std::int64_t value, std::int64_t time) {
  Statement add(db, "INSERT INTO scores (leaderboard, player, value, time) VALUES (?1, ?2, ?3, ?4)",
                "storing a score");
  add.Bind(1, leaderboard).Bind(2, player).Bind(3, value).Bind(4, time).Run();
}

void GamesDatabase::ReplaceScores(const std::string& leaderboard, const std::string& player,
                                  std::int64_t value, std::int64_t time) {
  // Both or neither, inside a transaction or not.
  Exec(db, "SAVEPOINT replace_scores", "replacing a score");
  try {
    Statement remove(db, "DELETE FROM scores WHERE leaderboard = ?1 AND player = ?2",
                     "replacing a score");
    remove.Bind(1, leaderboard).Bind(2, player).Run();
    AddScore(leaderboard, player, value, time);
    Exec(db, "RELEASE replace_scores", "replacing a score");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK TO replace_scores; RELEASE replace_scores", nullptr, nullptr,
                 nullptr);
    throw;
  }
}

std::vector<GamesDatabase::Ranked> GamesDatabase::Ranking(const std::string& leaderboard,
                                                          std::int64_t since) {
  if (AllTime(since)) {
    Statement read(db,
                   "SELECT player, value FROM bests WHERE leaderboard = ?1"
                   " ORDER BY value DESC, seq ASC",
                   "ranking a leaderboard");
    read.Bind(1, leaderboard);
    return ReadRanked(read, 0, 1);
  }
  Statement read(db, SpanRanking, "ranking a leaderboard");
  read.Bind(1, leaderboard).Bind(2, since);
  return ReadRanked(read, 0, 1);
}

std::int64_t GamesDatabase::PlayerCount(const std::string& leaderboard, std::int64_t since) {
  if (AllTime(since)) {
    Statement count(db, "SELECT COUNT(*) FROM bests WHERE leaderboard = ?1", "counting players");
    count.Bind(1, leaderboard);
    return count.Single();
  }
  Statement count(db,
                  "SELECT COUNT(DISTINCT player) FROM scores WHERE leaderboard = ?1 AND time >= ?2",
                  "counting players");
  count.Bind(1, leaderboard).Bind(2, since);
  return count.Single();
}

std::optional<GamesDatabase::Standing> GamesDatabase::StandingOf(const std::string& leaderboard,
                                                                 const std::string& player,
                                                                 std::int64_t since) {
  if (!AllTime(since)) {
    std::vector<Ranked> ranking = Ranking(leaderboard, since);
    for (std::size_t i = 0; i < ranking.size(); ++i) {
      if (ranking[i].player == player) return Standing{ranking[i], static_cast<std::int64_t>(i)};
    }
    return std::nullopt;
  }
  Statement own(db, "SELECT value, seq FROM bests WHERE leaderboard = ?1 AND player = ?2",
                "reading a player's best");
  own.Bind(1, leaderboard).Bind(2, player);
  if (!own.Step()) return std::nullopt;
  std::int64_t value = own.Int(0), seq = own.Int(1);
  Statement better(db, "SELECT COUNT(*) FROM bests WHERE leaderboard = ?1 AND value > ?2",
                   "ranking a player");
  better.Bind(1, leaderboard).Bind(2, value);
  std::int64_t above = better.Single();
  Statement earlier(db,
                    "SELECT COUNT(*) FROM bests WHERE leaderboard = ?1 AND value = ?2 AND seq < ?3",
                    "placing a player");
  earlier.Bind(1, leaderboard).Bind(2, value).Bind(3, seq);
  std::int64_t before = earlier.Single();
  return Standing{{player, value, static_cast<int>(above + 1)}, above + before};
}

std::vector<GamesDatabase::Ranked> GamesDatabase::RankingRows(const std::string& leaderboard,
                                                              std::int64_t since,
                                                              std::int64_t first, int count) {
  if (count <= 0 || first < 0) return {};
  if (!AllTime(since)) {
    std::vector<Ranked> ranking = Ranking(leaderboard, since);
    if (first >= std::ssize(ranking)) return {};
    auto from = ranking.begin() + first;
    return {from, from + std::min<std::ptrdiff_t>(count, ranking.end() - from)};
  }
  Statement read(db,
                 "SELECT player, value FROM bests WHERE leaderboard = ?1"
                 " ORDER BY value DESC, seq ASC LIMIT ?2 OFFSET ?3",
                 "reading a page of a leaderboard");
  read.Bind(1, leaderboard).Bind(2, static_cast<std::int64_t>(count)).Bind(3, first);
  std::vector<Ranked> rows = ReadRanked(read, first, 0);
  if (rows.empty()) return rows;
  Statement better(db, "SELECT COUNT(*) FROM bests WHERE leaderboard = ?1 AND value > ?2",
                   "ranking a page");
  better.Bind(1, leaderboard).Bind(2, rows.front().value);
  int firstRank = static_cast<int>(better.Single() + 1);
  for (auto& row : rows) {
    if (row.rank != 0) break;
    row.rank = firstRank;  // the rows tied with the first one
  }
  return rows;
}

std::vector<std::string> GamesDatabase::Leaderboards() {
  Statement read(db, "SELECT DISTINCT leaderboard FROM bests ORDER BY leaderboard",
                 "listing the leaderboards");
  std::vector<std::string> boards;
  while (read.Step()) boards.push_back(read.Text(0));
  return boards;
}

// ---- achievements ----------------------------------------------------------------------------

void GamesDatabase::SetProgress(const std::string& player, const std::string& achievement,
                                double percent, std::int64_t time) {
  Statement put(db,
                "INSERT INTO achievements (player, achievement, percent, completed, time)"
                " VALUES (?1, ?2, ?3, ?3 >= 100.0, ?4)"
                " ON CONFLICT (player, achievement) DO UPDATE SET"
                "  percent = max(percent, excluded.percent),"
                "  completed = max(completed, excluded.completed), time = excluded.time",
                "storing an achievement's progress");
  put.Bind(1, player).Bind(2, achievement).Bind(3, percent).Bind(4, time).Run();
}

std::vector<Achievement> GamesDatabase::Achievements(const std::string& player) {
  Statement read(db,
                 "SELECT achievement, percent, completed FROM achievements WHERE player = ?1"
                 " ORDER BY achievement",
                 "reading the achievements");
  read.Bind(1, player);
  std::vector<Achievement> found;
  while (read.Step()) found.push_back({read.Text(0), read.Real(1), read.Int(2) != 0});
  return found;
}

// ---- transactions ----------------------------------------------------------------------------

void GamesDatabase::Begin() {
  Exec(db, "BEGIN IMMEDIATE", "starting a transaction");
}

void GamesDatabase::Commit() {
  Exec(db, "COMMIT", "committing");
}

void GamesDatabase::Rollback() {
  if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace engine
