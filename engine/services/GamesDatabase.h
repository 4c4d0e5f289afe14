#pragma once
// GamesDatabase: the local games service's store, one SQLite file (games.db in the data folder)
// that every process of the game on this machine shares.
//
// Tables: players (id, name); scores (every score reported: leaderboard, player, value, time);
// achievements (player, achievement, percent, completed, time); meta (the local player's id).
// Every statement is a constant text with bound parameters: no value ever becomes SQL.
//
// A file that is not a usable database is kept aside as games.db.corrupt-<time>, never
// deleted, and a new one is made in its place. Failures of SQLite itself throw
// GamesDatabaseError with the statement's purpose and SQLite's reason.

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
  using std::runtime_error::runtime_error;
};

class GamesDatabase {
 public:
  // A player's best score on a board, ranked among the others.
  struct Ranked {
    std::string player;
    std::int64_t value = 0;
    int rank = 0;
  };

  // Opens the file (made when missing); ":memory:" gives a private database in memory.
  explicit GamesDatabase(const std::filesystem::path& file);
  ~GamesDatabase();
  GamesDatabase(const GamesDatabase&) = delete;
  GamesDatabase& operator=(const GamesDatabase&) = delete;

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
  // Each player's best among the scores reported since `since`, best first; players with equal
  // bests share a rank and are listed in the order they reached it.
  std::vector<Ranked> Ranking(const std::string& leaderboard, std::int64_t since);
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
  void Open();
  void CreateSchema();
  void Close();

  std::filesystem::path file;
  sqlite3* db = nullptr;
};

}  // namespace engine
