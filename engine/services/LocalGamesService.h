#pragma once
// LocalGamesService: the games service of a desktop. It is both the games-services client and,
// once activated, the engine's social platform, and it keeps everything in games.db in the data
// folder (GamesDatabase), so a second process of the game sees what the first one reported.
//
// Every completion arrives on the frame loop after a delay (default 300 ms of game time), never
// inside the call that asked. The answer is worked out when the delay is over, on the games
// worker (GamesWorker), which alone touches games.db: in a window the frame loop never waits
// for the store (the answer comes at the first frame after it is ready); with fixed frames
// (headless runs, tests) the frame at the end of the delay waits for it, so that the same input
// gives the same frames. Requests made while signed out fail, as an online service's do.
//
// Configuration (assets/config/game.json, overridden by --set):
//   social.signin    ok | fail | never   how a sign-in answers (never: it does not)
//   social.delay_ms  N                   the delay of every completion, in milliseconds
//   social.seed      FILE                other players to add or update at start-up (JSON:
//                                        {"players": [{"id", "name", "scores": {board: N}}]})
//
// The local player's id is made once and kept in games.db; their name comes from the name
// source the game sets (by default "Player"), read at each sign-in and each score report.
//
// Index: creation and settings; seeding; completions held for tests; the client; the social
// platform; the native screens.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EngineModule.h"
#include "engine/services/GamesClient.h"
#include "engine/services/GamesDatabase.h"
#include "engine/services/GamesWorker.h"
#include "engine/services/SocialPlatform.h"

namespace engine {

class LocalGamesService final : public EngineModule, public GamesClient, public SocialPlatform {
 public:
  enum class SignIn { Succeed, Fail, NeverAnswer };

  static constexpr int DefaultDelayMs = 300;
  static constexpr const char* DefaultPlayerName = "Player";
  static constexpr const char* DatabaseFile = "games.db";

  // ---- creation and settings -------------------------------------------------------------
  // Reads the settings; the database opens at the first request.
  explicit LocalGamesService(Engine& engine);
  ~LocalGamesService() override;

  // The engine's local service: the client the engine has when it is this one, else a new one
  // added as the engine's client.
  static LocalGamesService& Of(Engine& engine);

  SignIn SignInOutcome() const { return signIn; }
  void SetSignIn(SignIn value) { signIn = value; }
  double DelaySeconds() const { return delaySeconds; }
  void SetDelaySeconds(double seconds) { delaySeconds = seconds; }
  // Where the local player's name comes from.
  void SetLocalPlayerName(std::function<std::string()> source) { nameSource = std::move(source); }
  // Seconds since 1970 for the scores' times; the system clock unless a test sets another.
  void SetClock(std::function<std::int64_t()> clock) { now = std::move(clock); }

  // For tests and tools, which may wait: the store, once the worker has done everything asked
  // of it so far (it is the caller's until the next request). Throws GamesDatabaseError when
  // it cannot be opened.
  GamesDatabase& Database();
  std::string LocalPlayerId() { return Database().LocalPlayerId(); }
  // Sign-ins asked for so far.
  int SignInRequests() const { return signInRequests; }

  // ---- seeding -----------------------------------------------------------------------------
  // Adds or updates players and their scores. Bad entries are logged with `source` and the
  // place, and skipped; the good ones are kept. Waits for the store (tests and tools; the
  // social.seed file is applied by the worker when it opens the store).
  void Seed(const nlohmann::json& document, const std::string& source = "seed");
  // Reads and applies a seed file; an unreadable file is logged and changes nothing. Waits.
  void SeedFromFile(const std::string& file);

  // ---- completions held for tests ----------------------------------------------------------
  // While held, completions wait in order instead of being delivered; Release sends one of
  // them, answered as it would be or as a failure, after the delay. Letting go of the hold
  // sends every waiting one.
  void HoldCompletions(bool hold);
  // What each waiting completion answers ("Authenticate", "LoadScores <board>", ...).
  std::vector<std::string> HeldCompletions() const;
  void ReleaseCompletion(std::size_t index, bool succeed = true);

  // ---- the games-services client -----------------------------------------------------------
  void InitializeInstance(const GamesClientConfiguration& configuration) override;
  void Activate() override;
  bool Initialized() const { return initialized; }
  void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                  LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                  std::function<void(const LeaderboardScoreData&)> done) override;
  void ShowLeaderboardUI(const std::string& leaderboardId) override;

  // ---- the social platform -----------------------------------------------------------------
  bool Authenticated() const override { return signedIn; }
  std::string LocalUserId() const override { return signedIn ? userId : std::string(); }
  std::string LocalUserName() const override { return signedIn ? userName : std::string(); }
  void Authenticate(std::function<void(bool)> done) override;
  void LoadAchievements(std::function<void(std::vector<Achievement>)> done) override;
  void ReportProgress(const std::string& achievementId, double percent,
                      std::function<void(bool)> done) override;
  void LoadScores(std::shared_ptr<SocialLeaderboard> board,
                  std::function<void(bool)> done) override;
  void ReportScore(std::int64_t score, const std::string& leaderboardId,
                   std::function<void(bool)> done) override;
  void LoadUsers(const std::vector<std::string>& userIds,
                 std::function<void(std::vector<UserProfile>)> done) override;
  void ShowAchievementsUI() override;
  void ShowLeaderboardUI() override;

  // ---- engine module -----------------------------------------------------------------------
  // Runs what was handed to the worker and joins it.
  void Shutdown(Engine& engine) override;
  void Dump(Engine& engine, nlohmann::ordered_json& dump) override;

  // The place of the first row of a page of `rowCount` rows among `players`: the top, or with
  // the player (at `place`) in the middle, half the rows above them, as far as the ranking
  // allows.
  static std::int64_t FirstRow(std::int64_t players, std::optional<std::int64_t> place,
                               LeaderboardStart start, int rowCount);

 private:
  struct Pending {
    std::string what;
    std::function<void(bool succeed)> answer;
  };
  // Delivers `answer` after the delay, or keeps it while completions are held. `answer` gets
  // false when the completion is to fail.
  void Answer(std::string what, std::function<void(bool succeed)> answer);
  // Hands work to the worker; `finish` hears on the frame loop whether it worked (false at once,
  // after what is queued, when `proceed` is false). With fixed frames it waits for the answer.
  void Query(std::string what, bool proceed, GamesWorker::Work work, GamesWorker::Finish finish);
  std::string CurrentName() const;
  bool RequireSignIn(const char* screen) const;
  // The store could not be used (another process holds games.db locked, say): try again after
  // 1, 2, 4 ... seconds, at most a minute apart, until it can. A sign-in that failed for that
  // reason is tried again the same way, and a score that could not be written is kept (with the
  // time of its run) and written then.
  void RetryLater();
  void Retry();
  void StoreKeptScores();
  // On the worker: a seed document or file written to the store at `time`.
  static void ApplySeed(GamesDatabase& db, const nlohmann::json& document,
                        const std::string& source, std::int64_t time);
  static void SeedFile(GamesDatabase& db, const std::string& file, std::int64_t time);

  Engine& engine;
  SignIn signIn = SignIn::Succeed;
  double delaySeconds = DefaultDelayMs / 1000.0;
  std::function<std::string()> nameSource;
  std::function<std::int64_t()> now;
  bool initialized = false;
  bool signedIn = false;
  std::string userId;
  std::string userName;
  int signInRequests = 0;
  struct KeptScore {
    std::string leaderboardId;
    std::int64_t score = 0;
    std::int64_t time = 0;
  };
  std::vector<KeptScore> keptScores;
  bool wantsSignIn = false;    // a sign-in failed on the store and is being retried
  bool retryPending = false;   // a retry is posted
  int retries = 0;             // since the store last answered
  bool shutDown = false;
  bool holding = false;
  std::vector<Pending> held;
  // The clock when work was last handed over: the time of the seed applied as the store opens.
  std::atomic<std::int64_t> requestTime{0};
  // Last, so that it is joined before the rest goes.
  std::unique_ptr<GamesWorker> worker;
};

}  // namespace engine
