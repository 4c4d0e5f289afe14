#pragma once
// SocGPGS: the games-services implementation of SocBase, the one the facade creates. Before the
// first sign-in it activates the games-services client as the engine's social platform; it keeps
// one page of rows per leaderboard around the player's own position, and the player's own row
// (score and rank) per leaderboard.
//
// A refresh (UpdateLeaderboard) asks the client for the page, then the social API for the
// profiles of its players, and stores the page; a task started with it calls the
// leaderboard-updated listener at its first check (one per second) after every refresh of that
// board has finished. Two refreshes of one board may run at once: the listener waits for both.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/GamesClient.h"
#include "game/social/SocBase.h"

namespace whirlix {

class SocGPGS final : public SocBase {
 public:
  // The page a refresh asks for: rows around the player, every player's, all-time bests.
  static constexpr int RowCount = 10;
  static constexpr engine::LeaderboardStart Start = engine::LeaderboardStart::PlayerCentered;
  static constexpr engine::LeaderboardCollection Collection = engine::LeaderboardCollection::Public;
  static constexpr engine::LeaderboardTimeSpan TimeSpan = engine::LeaderboardTimeSpan::AllTime;

  SocGPGS();

  bool GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const override;
  bool GetPlayerRank(const std::string& leaderboardId, int& rank) const override;
  std::optional<Soc::Leaderboard> GetLeaderboard(const std::string& leaderboardId) const override;
  void UpdateLeaderboard(const std::string& leaderboardId) override;
  void ShowLeaderboard(const std::string& leaderboardId) override;

  // The user ids of the page's scores, in order.
  static std::vector<std::string> GetPlayersIds(const engine::LeaderboardScoreData& data);
  // The first profile of that id exactly; null when none matches.
  static const engine::UserProfile* FindUser(const std::vector<engine::UserProfile>& users,
                                             const std::string& userId);

  // Refreshes started and not yet finished, one entry each.
  const std::vector<std::string>& LeaderboardUpdateInProgress() const {
    return leaderboardUpdateInProgress;
  }

 private:
  void ActivatePlayGames();
  engine::Task PerformUpdate(std::string leaderboardId);
  void OnScoresLoaded(const std::string& leaderboardId, const engine::LeaderboardScoreData& data);
  void OnProfilesLoaded(const std::string& leaderboardId, const engine::LeaderboardScoreData& data,
                        const std::vector<engine::UserProfile>& users);
  void FinishUpdate(const std::string& leaderboardId);

  std::map<std::string, Soc::Leaderboard> leaderboards;
  std::map<std::string, Soc::LeaderboardEntry> playerData;
  std::vector<std::string> leaderboardUpdateInProgress;
};

}  // namespace whirlix
