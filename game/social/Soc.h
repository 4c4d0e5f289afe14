#pragma once
// Soc: the social-services facade (sign-in, the player's name, the leaderboard rows and rank).
//
// This is the facade's outline: it keeps the handlers the root registers and the data the
// root reads, and raises the three notifications; the games service behind it fills them.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace whirlix {

class Soc final : public engine::Component {
 public:
  // One row of a leaderboard.
  struct LeaderboardEntry {
    std::string userId;
    std::string name;
    std::int64_t score = 0;
    int rank = 0;
  };
  // A page of rows, with the service's approximate count of players on the board.
  struct Leaderboard {
    std::vector<LeaderboardEntry> Data;
    std::uint64_t ApproximateCount = 0;
  };

  void Awake() override;

  // The identifier of the one leaderboard (tickets per run), from configuration.
  const std::string& LeaderboardInfamousDrivers() const { return leaderboardInfamousDrivers; }
  // The achievements for a run of at least 10, 25, 50 and 100 tickets, from configuration.
  const std::string& Achievement10Tickets() const { return achievement10Tickets; }
  const std::string& Achievement25Tickets() const { return achievement25Tickets; }
  const std::string& Achievement50Tickets() const { return achievement50Tickets; }
  const std::string& Achievement100Tickets() const { return achievement100Tickets; }
  // The achievement for unlocking every car of the garage, from configuration.
  const std::string& AchievementUnlockAllCars() const { return achievementUnlockAllCars; }

  void OnAuthenticated(std::function<void(bool)> handler) { authenticated = std::move(handler); }
  void OnInitialized(std::function<void(bool)> handler) { initialized = std::move(handler); }
  void OnLeaderboardUpdated(std::function<void(const std::string&)> handler) {
    leaderboardUpdated = std::move(handler);
  }
  void SetLeaderboardsIds(std::vector<std::string> ids) { leaderboardsIds = std::move(ids); }
  const std::vector<std::string>& LeaderboardsIds() const { return leaderboardsIds; }
  // Starts sign-in.
  void Init();
  // How many times sign-in was started.
  int InitCalls() const { return initCalls; }

  // Scores and achievements handed over for sending, in order. Until the games service sends
  // them, they are only recorded here.
  void ReportScore(const std::string& leaderboardId, std::int64_t score);
  void ReportAchievement(const std::string& achievementId);
  const std::vector<std::pair<std::string, std::int64_t>>& ReportedScores() const {
    return reportedScores;
  }
  const std::vector<std::string>& ReportedAchievements() const { return reportedAchievements; }

  const std::string& PlayerName() const { return playerName; }
  // The board of that id, or none when it has not been fetched.
  std::optional<Leaderboard> GetLeaderboard(const std::string& leaderboardId) const;
  // Fills `rank` and answers true when the player's rank on that board is known.
  bool GetPlayerRank(const std::string& leaderboardId, int& rank) const;

  // ---- what the games service reports ------------------------------------------------------
  void SetPlayerName(std::string value) { playerName = std::move(value); }
  void SetLeaderboard(const std::string& leaderboardId, Leaderboard board);
  void SetPlayerRank(const std::string& leaderboardId, int rank);
  void RaiseAuthenticated(bool success);
  void RaiseInitialized(bool success);
  void RaiseLeaderboardUpdated(const std::string& leaderboardId);
  bool Authenticated() const { return signedIn; }

 private:
  std::string leaderboardInfamousDrivers;
  std::string achievement10Tickets;
  std::string achievement25Tickets;
  std::string achievement50Tickets;
  std::string achievement100Tickets;
  std::string achievementUnlockAllCars;
  int initCalls = 0;
  std::vector<std::pair<std::string, std::int64_t>> reportedScores;
  std::vector<std::string> reportedAchievements;
  std::function<void(bool)> authenticated;
  std::function<void(bool)> initialized;
  std::function<void(const std::string&)> leaderboardUpdated;
  std::vector<std::string> leaderboardsIds;
  std::string playerName;
  std::map<std::string, Leaderboard> boards;
  std::map<std::string, int> ranks;
  bool signedIn = false;
};

}  // namespace whirlix
