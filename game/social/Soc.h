#pragma once
// Soc: the game's one entry point to the online social services — sign-in, achievements, score
// reporting and the leaderboard cache. It is the component on the root's child "Social"; the root
// gives it its listeners and leaderboards and starts it.
//
// Soc holds no service logic: at the first Init it adds the games-services implementation
// (SocGPGS) to its own object and forwards every call to it. Listeners and the leaderboard list
// set on the facade reach the implementation at the next Init. Also here: the two records that
// carry leaderboard data to the HUD (LeaderboardEntry, Leaderboard) and the game's identifiers
// on the service, read from the configuration (GPGSIds).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "game/social/GPGSIds.h"

namespace whirlix {

class SocBase;

class Soc final : public engine::Component {
 public:
  // One row of a leaderboard.
  struct LeaderboardEntry {
    std::string userId;
    std::string name;
    std::int64_t score = 0;
    // The player's rank as the service gives it.
    int rank = 0;
  };

  // One cached page of a leaderboard, with the service's approximate count of its players.
  // Both are fixed at construction.
  class Leaderboard {
   public:
    Leaderboard(std::vector<LeaderboardEntry> data, std::uint64_t approximateCount)
        : data(std::move(data)), approximateCount(approximateCount) {}
    // The rows, in the order the service gave them.
    const std::vector<LeaderboardEntry>& Data() const { return data; }
    std::uint64_t ApproximateCount() const { return approximateCount; }

   private:
    std::vector<LeaderboardEntry> data;
    std::uint64_t approximateCount;
  };

  Soc();
  ~Soc() override;

  void Awake() override;
  // Hands the scores kept while signed out to the implementation once someone is signed in.
  void Update() override;

  // ---- identifiers (configuration: "social.*") ---------------------------------------------
  // The game's one leaderboard (tickets earned in a run).
  const std::string& LeaderboardInfamousDrivers() const { return ids.leaderboard_infamous_drivers; }
  // Runs of at least 10, 25, 50 and 100 tickets.
  const std::string& Achievement10Tickets() const { return ids.achievement_get_10_tickets; }
  const std::string& Achievement25Tickets() const { return ids.achievement_get_25_tickets; }
  const std::string& Achievement50Tickets() const { return ids.achievement_get_50_tickets; }
  const std::string& Achievement100Tickets() const { return ids.achievement_get_100_tickets; }
  // Every car of the garage unlocked.
  const std::string& AchievementUnlockAllCars() const { return ids.achievement_unlock_all_cars; }
  // The same identifiers under the service's names.
  const GPGSIds& Ids() const { return ids; }

  // ---- operations ----------------------------------------------------------------------------
  // Makes the implementation at the first call, hands it the leaderboards and listeners, and
  // starts its start-up sequence (a new run at every call; a run going on is not stopped).
  void Init();
  // Signed in: forwarded; otherwise nothing is sent.
  void ReportAchievement(const std::string& achievementId);
  void ReportScore(const std::string& leaderboardId, std::int64_t score);
  // Forwarded to the implementation; before the first Init they answer false, none or "", and
  // the screens open nothing.
  bool GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const;
  bool GetPlayerRank(const std::string& leaderboardId, int& rank) const;
  std::optional<Leaderboard> GetLeaderboard(const std::string& leaderboardId) const;
  void ShowAchievements();
  void ShowLeaderboard(const std::string& leaderboardId);
  std::string PlayerName() const;
  // False while there is no implementation, and while the local user is not signed in.
  bool IsAuthenticated() const;

  // A copy of the configured leaderboards; setting stores a copy too.
  std::vector<std::string> LeaderboardsIds() const;
  void SetLeaderboardsIds(const std::vector<std::string>& ids);

  // Listeners, handed to the implementation at the next Init.
  void OnStartup(std::function<void()> listener) { callbackOnStartup = std::move(listener); }
  void OnAuthenticated(std::function<void(bool)> listener) {
    callbackOnAuthenticated = std::move(listener);
  }
  void OnInitialized(std::function<void(bool)> listener) {
    callbackOnInitialized = std::move(listener);
  }
  void OnLeaderboardUpdated(std::function<void(const std::string&)> listener) {
    callbackOnLeaderboardUpdated = std::move(listener);
  }

  // The implementation; null before the first Init.
  SocBase* Implementation() const;

  // ---- what the game handed over, signed in or not (for the state dump and tests) -----------
  int InitCalls() const { return initCalls; }
  const std::vector<std::pair<std::string, std::int64_t>>& ReportedScores() const {
    return reportedScores;
  }
  const std::vector<std::string>& ReportedAchievements() const { return reportedAchievements; }

 private:
  engine::Ref<SocBase> social;
  std::shared_ptr<const std::vector<std::string>> leaderboards;
  std::function<void()> callbackOnStartup;
  std::function<void(bool)> callbackOnAuthenticated;
  std::function<void(bool)> callbackOnInitialized;
  std::function<void(const std::string&)> callbackOnLeaderboardUpdated;

  GPGSIds ids;
  int initCalls = 0;
  std::vector<std::pair<std::string, std::int64_t>> reportedScores;
  // The best score per board reported while nobody was signed in: a run's score waits for a
  // later sign-in (the store may have been busy at start) instead of being dropped.
  std::map<std::string, std::int64_t> waitingScores;
  std::vector<std::string> reportedAchievements;
};

}  // namespace whirlix
