#pragma once
// Ui: the HUD controller on "/Ui". This outline holds what the root writes to it (the shown
// player name, the high-score rows and the rank line); the screens come with the HUD.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/social/Soc.h"

namespace whirlix {

class Global;

class Ui final : public engine::Component {
 public:
  void Init(Global& global);

  const std::string& PlayerName() const { return playerName; }
  void SetPlayerName(std::string value) { playerName = std::move(value); }
  const std::vector<Soc::LeaderboardEntry>& HighScores() const { return highScores; }
  void SetHighScores(std::vector<Soc::LeaderboardEntry> rows) { highScores = std::move(rows); }
  void SetRank(int rank, std::uint64_t approximateCount);
  int Rank() const { return rank; }
  std::uint64_t RankOutOf() const { return rankOutOf; }
  int Score() const { return score; }
  // A scored checkpoint: one ticket more; answers the new count.
  int IncreaseScore() { return ++score; }
  // The run has ended (the car crashed).
  void GameOver() { ++gamesOver; }
  int GamesOver() const { return gamesOver; }

 private:
  std::string playerName;
  std::vector<Soc::LeaderboardEntry> highScores;
  int rank = 0;
  std::uint64_t rankOutOf = 0;
  int score = 0;
  int gamesOver = 0;
};

}  // namespace whirlix
