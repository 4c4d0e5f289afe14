#pragma once
// GamesDatabase: the local games service's store, one SQLite file (games.db in the data folder)
// that every process of the game on this machine shares. One thread uses a GamesDatabase at a
// time (the games service's worker, GamesWorker); it is never the frame loop's to wait on.
//
// Tables: players (id, name); scores (every score reported: seq, leaderboard, player, value,
// time; seq grows with every score, so it tells the order scores came in); bests (each player's
// best on each board and the seq of the score that first reached it, kept by triggers on scores
// so that any writer keeps it right); achievements (player, achievement, percent, completed,
// time); meta (the local player's id). PRAGMA user_version is the schema's version; a file of
// version 0 (no seq, no bests) is migrated when it is opened, its scores keeping their order.
// Every statement is a constant text with bound parameters: no value ever becomes SQL.
//
// A file that is not a usable database (not a database, or damaged inside: PRAGMA quick_check
// at open, or SQLITE_CORRUPT / SQLITE_NOTADB from any later statement) is kept aside as
// games.db.corrupt-<time>, never deleted, and a new one is made in its place (StartOver); the
// local player keeps their id. Other failures of SQLite throw GamesDatabaseError with the
// statement's purpose and SQLite's reason.
//
// Rankings order players by their best (highest first), then by the order they reached it; equal
// bests share a rank. Over all time they are read from the index on bests (a page or a player's
// standing costs milliseconds at 100,000 players); over a time span they are worked out from the
// scores of that span.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services/SocialPlatform.h"

struct sqlite3;

namespace engine {

class GamesDatabaseError : public std::runtime_error {
 public:
  explicit GamesDatabaseError(const std::string& message, int code = 0)
      : std::runtime_error(message), code(code) {}
  // SQLite's extended result code, 0 when the failure is not SQLite's.
  int Code() const { return code; }
  // The file is damaged or not a database: it cannot be used again.
  bool Unusable() const;

 private:
  int code;
};

class GamesDatabase {
 public:
  // A player's best score on a board, ranked among the others.
  struct Ranked {
    std::string player;
    std::int64_t value = 0;
    int rank = 0;
  };
  // A player's row and their place in the board's order (0 for the first row; unlike the rank,
  // every player has their own).
  struct Standing {
    Ranked row;
    std::int64_t place = 0;
  };

  static constexpr int SchemaVersion = 1;

  // Opens the file (made when missing; a relative path is taken from the current folder, never
  // as a URI); ":memory:" gives a private database in memory.
  explicit GamesDatabase(const std::filesystem::path& file);
  ~GamesDatabase();
  GamesDatabase(const GamesDatabase&) = delete;
  GamesDatabase& operator=(const GamesDatabase&) = delete;

  // Keeps the file aside (logging `reason`) and starts a new one, with the local player's id
  // carried over when it can still be read. Throws when the file cannot be moved.
  void StartOver(const std::string& reason);

  // The id of this machine's own player: made once (a "g" and 20 random digits) and kept.
  std::string LocalPlayerId();

  // ---- players ---------------------------------------------------------------------------
  // Adds the player or renames them.
  void PutPlayer(const std::string& id, const std::string& name);
  std::optional<std::string> PlayerName(const std::string& id);
  // The profiles of the ids that are known, in the order asked.
  std::vector<UserProfile> Players(const std::vector<std::string>& ids);

  // ---- scores ----------------------------------------------------------------------------
  // Records a score reported at `time` (seconds since 1970).
  void AddScore(const std::string& leaderboard, const std::string& player, std::int64_t value,
                std::int64_t time);
  // Replaces every score of the player on the board by this one (seeding).
  void ReplaceScores(const std::string& leaderboard, const std::string& player, std::int64_t value,
                     std::int64_t time);
  // Each player's best among the scores reported since `since` (0: ever), best first.
  std::vector<Ranked> Ranking(const std::string& leaderboard, std::int64_t since);
  // The number of players with a score since `since`.
  std::int64_t PlayerCount(const std::string& leaderboard, std::int64_t since);
  // The player's best since `since` and its place; none when they have no score in it.
  std::optional<Standing> StandingOf(const std::string& leaderboard, const std::string& player,
                                     std::int64_t since);
  // At most `count` rows of the ranking, from place `first`.
  std::vector<Ranked> RankingRows(const std::string& leaderboard, std::int64_t since,
                                  std::int64_t first, int count);
  // The boards that hold a score, sorted.
  std::vector<std::string> Leaderboards();

  // ---- achievements ----------------------------------------------------------------------
  // Raises the player's progress (0 to 100); 100 completes the achievement for good.
  void SetProgress(const std::string& player, const std::string& achievement, double percent,
                   std::int64_t time);
  // The player's achievements, sorted by id.
  std::vector<Achievement> Achievements(const std::string& player);

  // ---- transactions ----------------------------------------------------------------------
  void Begin();
  void Commit();
  void Rollback();

  const std::filesystem::path& File() const { return file; }

 private:
  // Opens, checks and brings the schema up to date; an unusable file is set aside once.
  void OpenChecked();
  void Open();
  // PRAGMA quick_check; throws an unusable GamesDatabaseError when it finds damage.
  void Check();
  void UpdateSchema();
  void Close();
  // The local player's id as the file holds it, if it can still be read.
  std::optional<std::string> StoredLocalPlayer();

  std::filesystem::path file;
  sqlite3* db = nullptr;
  // The local player's id once read or made, kept for a new file after StartOver.
  std::optional<std::string> localPlayer;
};

}  // namespace engine
