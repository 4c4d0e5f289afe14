#include "engine/services/GamesDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/crypto/Crypto.h"
#include "engine/storage/SettingsStore.h"

namespace engine {
namespace {

// Another process of the game may be writing: wait this long for its lock before failing.
constexpr int BusyTimeoutMs = 2000;

constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS players (id TEXT PRIMARY KEY, name TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS scores (leaderboard TEXT NOT NULL, player TEXT NOT NULL, "
    "value INTEGER NOT NULL, time INTEGER NOT NULL)",
    "CREATE INDEX IF NOT EXISTS scores_by_board ON scores (leaderboard, player, value)",
    "CREATE TABLE IF NOT EXISTS achievements (player TEXT NOT NULL, achievement TEXT NOT NULL, "
    "percent REAL NOT NULL, completed INTEGER NOT NULL, time INTEGER NOT NULL, "
    "PRIMARY KEY (player, achievement))",
};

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
    throw GamesDatabaseError(std::string("games.db: ") + purpose + ": " + sqlite3_errmsg(db));
  }

  sqlite3* db;
  const char* purpose;
  sqlite3_stmt* statement = nullptr;
};

bool UnusableFile(int code) {
  int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// "g" and 20 decimal digits, from the kernel's random source.
std::string NewPlayerId() {
  std::string bytes = crypto::RandomBytes(20);
  std::string id = "g";
  for (char byte : bytes) id += static_cast<char>('0' + static_cast<unsigned char>(byte) % 10);
  return id;
}

}  // namespace

GamesDatabase::GamesDatabase(const std::filesystem::path& path) : file(path) {
  Open();
  try {
    CreateSchema();
  } catch (const GamesDatabaseError& error) {
    int code = sqlite3_extended_errcode(db);
    if (!UnusableFile(code) || file == ":memory:") throw;
    // Keep the unreadable file for whoever wants to look at it, and start a new one.
    Close();
    // A free name: a second unusable file within the same second keeps the first.
    const std::filesystem::path aside = KeepAsideName(file, std::chrono::system_clock::now());
    std::error_code renameError;
    std::filesystem::rename(file, aside, renameError);
    if (renameError) {
      throw GamesDatabaseError("games.db: " + file.string() +
                               " is not a database and cannot be "
                               "moved aside: " +
                               renameError.message());
    }
    Log::Error("games", file.string() + " is not a usable database (" + error.what() +
                            "); kept as " + aside.string() + ", starting a new one");
    Open();
    CreateSchema();
  }
}

GamesDatabase::~GamesDatabase() {
  Close();
}

void GamesDatabase::Open() {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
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

void GamesDatabase::CreateSchema() {
  for (const char* sql : Schema) Statement(db, sql, "making the tables").Run();
}

std::string GamesDatabase::LocalPlayerId() {
  static constexpr const char* Select = "SELECT value FROM meta WHERE key = ?1";
  {
    Statement read(db, Select, "reading the local player");
    read.Bind(1, std::string_view("localPlayer"));
    if (read.Step()) return read.Text(0);
  }
  // Another process may make it at the same moment: the first one kept wins for both.
  Statement write(db, "INSERT OR IGNORE INTO meta (key, value) VALUES (?1, ?2)",
                  "making the local player");
  write.Bind(1, std::string_view("localPlayer")).Bind(2, NewPlayerId()).Run();
  Statement read(db, Select, "reading the local player");
  read.Bind(1, std::string_view("localPlayer"));
  if (!read.Step()) throw GamesDatabaseError("games.db: the local player was not kept");
  return read.Text(0);
}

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

void GamesDatabase::AddScore(const std::string& leaderboard, const std::string& player,
                             std::int64_t value, std::int64_t time) {
  Statement add(db, "INSERT INTO scores (leaderboard, player, value, time) VALUES (?1, ?2, ?3, ?4)",
                "storing a score");
  add.Bind(1, leaderboard).Bind(2, player).Bind(3, value).Bind(4, time).Run();
}

void GamesDatabase::ReplaceScores(const std::string& leaderboard, const std::string& player,
                                  std::int64_t value, std::int64_t time) {
  Statement remove(db, "DELETE FROM scores WHERE leaderboard = ?1 AND player = ?2",
                   "replacing a score");
  remove.Bind(1, leaderboard).Bind(2, player).Run();
  AddScore(leaderboard, player, value, time);
}

std::vector<GamesDatabase::Ranked> GamesDatabase::Ranking(const std::string& leaderboard,
                                                          std::int64_t since) {
  Statement read(
      db,
      "WITH best AS ("
      "  SELECT player, MAX(value) AS value FROM scores"
      "  WHERE leaderboard = ?1 AND time >= ?2 GROUP BY player),"
      " reached AS ("
      "  SELECT best.player AS player, best.value AS value, MIN(scores.time) AS time"
      "  FROM best JOIN scores ON scores.leaderboard = ?1 AND scores.player = best.player"
      "   AND scores.value = best.value AND scores.time >= ?2"
      "  GROUP BY best.player)"
      " SELECT player, value, RANK() OVER (ORDER BY value DESC) FROM reached"
      " ORDER BY value DESC, time ASC, player ASC",
      "ranking a leaderboard");
  read.Bind(1, leaderboard).Bind(2, since);
  std::vector<Ranked> rows;
  while (read.Step()) rows.push_back({read.Text(0), read.Int(1), static_cast<int>(read.Int(2))});
  return rows;
}

std::vector<std::string> GamesDatabase::Leaderboards() {
  Statement read(db, "SELECT DISTINCT leaderboard FROM scores ORDER BY leaderboard",
                 "listing the leaderboards");
  std::vector<std::string> boards;
  while (read.Step()) boards.push_back(read.Text(0));
  return boards;
}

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

void GamesDatabase::Begin() {
  Statement(db, "BEGIN IMMEDIATE", "starting a transaction").Run();
}

void GamesDatabase::Commit() {
  Statement(db, "COMMIT", "committing").Run();
}

void GamesDatabase::Rollback() {
  if (!sqlite3_get_autocommit(db)) Statement(db, "ROLLBACK", "rolling back").Run();
}

}  // namespace engine
