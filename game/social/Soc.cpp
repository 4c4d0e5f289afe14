#include "game/social/Soc.h"

#include "engine/core/Engine.h"

namespace whirlix {

void Soc::Awake() {
  const engine::Config& config = Engine().Config();
  leaderboardInfamousDrivers =
      config.GetString("social.leaderboardInfamousDrivers", "InfamousDrivers");
  achievement10Tickets = config.GetString("social.achievement10Tickets", "Get10Tickets");
  achievement25Tickets = config.GetString("social.achievement25Tickets", "Get25Tickets");
  achievement50Tickets = config.GetString("social.achievement50Tickets", "Get50Tickets");
  achievement100Tickets = config.GetString("social.achievement100Tickets", "Get100Tickets");
  achievementUnlockAllCars =
      config.GetString("social.achievementUnlockAllCars", "UnlockAllCars");
}

void Soc::Init() {
  ++initCalls;
}

void Soc::ReportScore(const std::string& leaderboardId, std::int64_t score) {
  reportedScores.emplace_back(leaderboardId, score);
}

void Soc::ReportAchievement(const std::string& achievementId) {
  reportedAchievements.push_back(achievementId);
}

std::optional<Soc::Leaderboard> Soc::GetLeaderboard(const std::string& leaderboardId) const {
  auto found = boards.find(leaderboardId);
  if (found == boards.end()) return std::nullopt;
  return found->second;
}

bool Soc::GetPlayerRank(const std::string& leaderboardId, int& rank) const {
  auto found = ranks.find(leaderboardId);
  if (found == ranks.end()) return false;
  rank = found->second;
  return true;
}

void Soc::SetLeaderboard(const std::string& leaderboardId, Leaderboard board) {
  boards[leaderboardId] = std::move(board);
}

void Soc::SetPlayerRank(const std::string& leaderboardId, int rank) { ranks[leaderboardId] = rank; }

void Soc::RaiseAuthenticated(bool success) {
  signedIn = success;
  if (authenticated) authenticated(success);
}

void Soc::RaiseInitialized(bool success) {
  if (initialized) initialized(success);
}

void Soc::RaiseLeaderboardUpdated(const std::string& leaderboardId) {
  if (leaderboardUpdated) leaderboardUpdated(leaderboardId);
}

}  // namespace whirlix
