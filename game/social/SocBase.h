#pragma once
// SocBase: the base of the social-service implementations. Through the engine's social API it
// signs the local user in, loads the completion state of every achievement and the local user's
// own score on every configured leaderboard, reports achievements and scores, and tells the
// listeners the facade (Soc) hands it when its start-up sequence reaches each milestone.
// Leaderboard pages, the player's rank and the leaderboard screen are the subclass's business;
// the base answers them neutrally.
//
// Everything runs on the frame loop; the social API's completions arrive there too. The start-up
// sequence Init is a resumable task that polls, once per second of game time, the state the
// completions change.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/services/SocialPlatform.h"
#include "game/social/Soc.h"

namespace whirlix {

class SocBase : public engine::Component {
 public:
  // Every wait of the start-up sequence, in seconds of game time.
  static constexpr float CheckInterval = 1.0f;

  using LeaderboardIds = std::shared_ptr<const std::vector<std::string>>;

  SocBase();

  // The start-up sequence; the facade runs it as a task.
  engine::Task Init();

  // Marks the achievement complete on the service unless it is known to be complete. Signed in
  // but before the achievement list has arrived, the report waits and is sent once it has.
  void ReportAchievement(const std::string& achievementId);
  // Submits the score unless the known score is at least as high.
  void ReportScore(const std::string& leaderboardId, std::int64_t score);
  // The local user's name as the social API gives it.
  std::string PlayerName() const;
  bool IsAuthenticated() const;
  // Signed in: the social API's achievements or leaderboards screen; otherwise nothing.
  void ShowAchievements();
  void ShowLeaderboards();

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
  // Follows these leaderboards from now on (the array itself, not a copy).
  void SetLeaderboardsIds(LeaderboardIds ids) { leaderboardIds = std::move(ids); }
  const std::vector<std::string>& LeaderboardsIds() const { return *leaderboardIds; }

  // ---- overridable ---------------------------------------------------------------------------
  // The local user's score loaded by the start-up sequence.
  virtual bool GetPlayerScore(const std::string& leaderboardId, std::int64_t& score) const;
  // Base: no rank (false, rank untouched).
  virtual bool GetPlayerRank(const std::string& leaderboardId, int& rank) const;
  // Base: none.
  virtual std::optional<Soc::Leaderboard> GetLeaderboard(const std::string& leaderboardId) const;
  // Base: nothing.
  virtual void UpdateLeaderboard(const std::string& leaderboardId);
  virtual void ShowLeaderboard(const std::string& leaderboardId);

  // ---- state, for the state dump and tests ---------------------------------------------------
  bool FailedToAuthenticate() const { return failedToAuthenticate; }
  bool AchievementsLoaded() const { return achievementCompleted.has_value(); }
  // The known completion of an achievement; none when it is not known.
  std::optional<bool> AchievementCompleted(const std::string& achievementId) const;
  // Reports waiting for the achievement list, in order.
  const std::vector<std::string>& QueuedAchievements() const { return queuedAchievements; }

 protected:
  // The engine's social platform (the one active now).
  engine::SocialPlatform& SocialApi() const;

  std::function<void()> callbackOnStartup;
  std::function<void(bool)> callbackOnAuthenticated;
  std::function<void(bool)> callbackOnInitialized;
  std::function<void(const std::string&)> callbackOnLeaderboardUpdated;

 private:
  void OnSignedIn(bool success);
  void LoadAchievements();
  void RequestPlayerScores();
  bool ScoresLoaded() const;

  LeaderboardIds leaderboardIds;
  std::optional<std::map<std::string, std::shared_ptr<engine::SocialLeaderboard>>> userScore;
  std::optional<std::map<std::string, bool>> achievementCompleted;
  bool failedToAuthenticate = false;
  std::vector<std::string> queuedAchievements;
};

}  // namespace whirlix
