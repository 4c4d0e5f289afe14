/*
 * Gives the engine a social platform to ask before a service activates, and passes leaderboard
 * loads to the platform each board was made with. A load raises the board's flag, hands the board
 * to the platform, and the platform fills it, lowers the flag and calls the completion. Offline
 * completions go through the engine's event queue, so callers get them later, never inside their
 * own call.
 */
#include "engine/services/SocialPlatform.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// The platform the social API has before a games service activates itself: nobody signs in and
// every request fails, each answered in the next frame, as an unreachable service would answer.
class OfflinePlatform final : public SocialPlatform {
 public:
  explicit OfflinePlatform(Engine& engine) : engine(engine) {}

  bool Authenticated() const override { return false; }
  std::string LocalUserId() const override { return {}; }
  std::string LocalUserName() const override { return {}; }
  void Authenticate(std::function<void(bool)> done) override { Fail(std::move(done)); }
  void LoadAchievements(std::function<void(std::vector<Achievement>)> done) override {
    // This completion has no success flag, so an empty list is how failure is told.
    engine.Events().Post([done = std::move(done)] { done({}); });
  }
  void ReportProgress(const std::string&, double, std::function<void(bool)> done) override {
    Fail(std::move(done));
  }
  void LoadScores(std::shared_ptr<SocialLeaderboard> board,
                  std::function<void(bool)> done) override {
    // The captured pointer keeps the board alive until the event runs. The flag drops before done
    // is called, so a completion that starts another load does not have its new flag cleared.
    engine.Events().Post([board = std::move(board), done = std::move(done)] {
      board->SetLoading(false);
      done(false);
    });
  }
  void ReportScore(std::int64_t, const std::string&, std::function<void(bool)> done) override {
    Fail(std::move(done));
  }
  void LoadUsers(const std::vector<std::string>&,
                 std::function<void(std::vector<UserProfile>)> done) override {
    engine.Events().Post([done = std::move(done)] { done({}); });
  }
  void ShowAchievementsUI() override {
    Log::Info("social", "no social platform: no achievements screen");
  }
  void ShowLeaderboardUI() override {
    Log::Info("social", "no social platform: no leaderboards screen");
  }

 private:
  void Fail(std::function<void(bool)> done) {
    engine.Events().Post([done = std::move(done)] { done(false); });
  }

  Engine& engine;
};

}  // namespace

void SocialLeaderboard::LoadScores(std::function<void(bool)> done) {
  loading = true;
  // shared_from_this needs a board already owned by a shared_ptr, as CreateLeaderboard makes it;
  // otherwise it throws std::bad_weak_ptr.
  platform->LoadScores(shared_from_this(), std::move(done));
}

// Replaces both results together but leaves the loading flag alone; the platform lowers that
// separately through SetLoading.
void SocialLeaderboard::SetLoaded(std::vector<Score> loadedScores,
                                  std::optional<Score> localScore) {
  scores = std::move(loadedScores);
  localUserScore = std::move(localScore);
}

Social::Social(Engine& engine) : offline(std::make_unique<OfflinePlatform>(engine)) {}

Social::~Social() = default;

Social& Social::Of(Engine& engine) {
  // Looking up first keeps a second call from adding another module, which would have its own
  // active platform.
  if (auto* social = engine.GetModule<Social>()) return *social;
  return static_cast<Social&>(engine.AddModule(std::make_unique<Social>(engine)));
}

}  // namespace engine
