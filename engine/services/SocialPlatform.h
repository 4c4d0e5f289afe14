#pragma once
// SocialPlatform: the engine's social API — the local user and sign-in, achievements,
// leaderboards with a user filter, score and progress reports, user profiles and the native
// achievements and leaderboards screens.
//
// Index: records (UserProfile, Achievement, Score); SocialLeaderboard, a board to load; the
// platform interface; Social, the engine's active platform.
//
// Every request answers through its completion, on the frame loop, in a later frame than the
// call that asked (never inside it). Which platform answers is the engine's active one: until a
// games-services client activates itself (GamesClient::Activate), an offline platform that
// signs nobody in and fails every request.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"

namespace engine {

class Engine;
class SocialPlatform;

// ---- records ---------------------------------------------------------------------------------

// A player as the service knows them.
struct UserProfile {
  std::string id;
  std::string userName;
};

// The local user's state of one achievement.
struct Achievement {
  std::string id;
  // 0 to 100; 100 is complete.
  double percentCompleted = 0;
  bool completed = false;
};

// One player's score on a leaderboard.
struct Score {
  std::string leaderboardId;
  std::string userId;
  std::int64_t value = 0;
  // 1 for the best; players with equal scores share a rank.
  int rank = 0;
};

// ---- a leaderboard to load -------------------------------------------------------------------

// A leaderboard as the social API loads it: set its id and (optionally) a filter of user ids,
// then load its scores. After a successful load it holds the scores of the filtered users (all
// players when the filter is empty) and the local user's own score, when there is one.
class SocialLeaderboard : public std::enable_shared_from_this<SocialLeaderboard> {
 public:
  explicit SocialLeaderboard(SocialPlatform& platform) : platform(&platform) {}

  const std::string& Id() const { return id; }
  void SetId(std::string value) { id = std::move(value); }
  const std::vector<std::string>& UserFilter() const { return userFilter; }
  void SetUserFilter(std::vector<std::string> userIds) { userFilter = std::move(userIds); }

  // Loads the scores; `done` receives whether it worked. The board stays alive until then.
  void LoadScores(std::function<void(bool success)> done);
  bool Loading() const { return loading; }

  // What the last successful load found.
  const std::vector<Score>& Scores() const { return scores; }
  const std::optional<Score>& LocalUserScore() const { return localUserScore; }

  // ---- for platforms ---------------------------------------------------------------------
  void SetLoaded(std::vector<Score> loadedScores, std::optional<Score> localScore);
  void SetLoading(bool value) { loading = value; }

 private:
  SocialPlatform* platform;
  std::string id;
  std::vector<std::string> userFilter;
  std::vector<Score> scores;
  std::optional<Score> localUserScore;
  bool loading = false;
};

// ---- the platform ----------------------------------------------------------------------------

class SocialPlatform {
 public:
  virtual ~SocialPlatform() = default;

  // ---- the local user --------------------------------------------------------------------
  virtual bool Authenticated() const = 0;
  // Empty until a sign-in has succeeded.
  virtual std::string LocalUserId() const = 0;
  virtual std::string LocalUserName() const = 0;
  virtual void Authenticate(std::function<void(bool success)> done) = 0;

  // ---- achievements ----------------------------------------------------------------------
  // The local user's achievements; an empty list when the load fails.
  virtual void LoadAchievements(std::function<void(std::vector<Achievement>)> done) = 0;
  // Progress of an achievement in percent (100 completes it).
  virtual void ReportProgress(const std::string& achievementId, double percent,
                              std::function<void(bool success)> done) = 0;

  // ---- leaderboards ----------------------------------------------------------------------
  std::shared_ptr<SocialLeaderboard> CreateLeaderboard() {
    return std::make_shared<SocialLeaderboard>(*this);
  }
  // The work behind SocialLeaderboard::LoadScores.
  virtual void LoadScores(std::shared_ptr<SocialLeaderboard> board,
                          std::function<void(bool success)> done) = 0;
  // Submits the local user's score; the service keeps each player's best.
  virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                           std::function<void(bool success)> done) = 0;

  // ---- users -----------------------------------------------------------------------------
  // The profiles of those users the service knows, in the order asked; an empty list when the
  // load fails.
  virtual void LoadUsers(const std::vector<std::string>& userIds,
                         std::function<void(std::vector<UserProfile>)> done) = 0;

  // ---- native screens --------------------------------------------------------------------
  virtual void ShowAchievementsUI() = 0;
  virtual void ShowLeaderboardUI() = 0;
};

// ---- the engine's active platform ------------------------------------------------------------

// The engine module that holds which social platform answers the social API.
class Social final : public EngineModule {
 public:
  explicit Social(Engine& engine);
  ~Social() override;

  // The engine's module, added at the first call.
  static Social& Of(Engine& engine);
  // The active platform: the last one activated, or the offline one.
  static SocialPlatform& Active(Engine& engine) { return Of(engine).ActivePlatform(); }

  SocialPlatform& ActivePlatform() const { return active ? *active : *offline; }
  // Not owned; the platform must outlive the engine's use of it (engine modules do).
  void SetActive(SocialPlatform* platform) { active = platform; }
  bool Activated() const { return active != nullptr; }

 private:
  std::unique_ptr<SocialPlatform> offline;
  SocialPlatform* active = nullptr;
};

}  // namespace engine
