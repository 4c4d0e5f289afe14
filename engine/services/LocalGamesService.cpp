/*
 * Answers the game's sign-in, score, achievement and player requests on a desktop from a local
 * database. Requests made through the social interface go first to Answer, which posts a
 * completion after the configured delay or holds it; the completion then calls Query, which runs
 * the store work on the worker's lane and its finish on the frame loop. The native screens skip
 * Answer and go straight to Query. Work lambdas use copies and fill a shared result for the
 * finish, so the sign-in state, player id and kept scores stay with the frame loop. When the store
 * fails a sign-in or a score, a timer with growing waits signs in again if needed, then stores the
 * kept scores.
 */
#include "engine/services/LocalGamesService.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/JsonRead.h"
#include "engine/core/Log.h"
#include "engine/services/GamesOverlay.h"
#include "engine/storage/FileOps.h"

namespace engine {
namespace {

// In seconds, the unit of SystemClock and of the times stored with scores.
constexpr std::int64_t Day = 24 * 60 * 60;

// The match is exact, so "OK" in capitals also gets the warning and falls back to a sign-in that
// succeeds.
LocalGamesService::SignIn ReadSignIn(const std::string& text) {
  if (text == "ok") return LocalGamesService::SignIn::Succeed;
  if (text == "fail") return LocalGamesService::SignIn::Fail;
  if (text == "never") return LocalGamesService::SignIn::NeverAnswer;
  Log::Warning("games", "social.signin \"" + text + "\" is not ok, fail or never; using ok");
  return LocalGamesService::SignIn::Succeed;
}

// The reverse of ReadSignIn, for the log and the dump. A setting that was not understood shows up
// there as "ok", the value really in use.
const char* SignInText(LocalGamesService::SignIn signIn) {
  switch (signIn) {
    case LocalGamesService::SignIn::Succeed:
      return "ok";
    case LocalGamesService::SignIn::Fail:
      return "fail";
    case LocalGamesService::SignIn::NeverAnswer:
      return "never";
  }
  return "ok";
}

// The cast drops the fraction, so scores reported within the same second can carry equal times.
std::int64_t SystemClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The spans roll back from now and do not follow calendar days: with now at 1,000,000, Daily gives
// 913,600 and Weekly 395,200. Zero stands for no limit, and LoadScores sends any result that is
// not above 0 down its all-time branch.
std::int64_t Since(LeaderboardTimeSpan span, std::int64_t now) {
  switch (span) {
    case LeaderboardTimeSpan::Daily:
      return now - Day;
    case LeaderboardTimeSpan::Weekly:
      return now - 7 * Day;
    case LeaderboardTimeSpan::AllTime:
      return 0;
  }
  return 0;
}

Score ToScore(const std::string& board, const GamesDatabase::Ranked& row) {
  return {board, row.player, row.value, row.rank};
}

}  // namespace

// ---- creation and settings -------------------------------------------------------------------

LocalGamesService::LocalGamesService(Engine& engine) : engine(engine), now(SystemClock) {
  const Config& config = engine.Config();
  signIn = ReadSignIn(config.GetString("social.signin", "ok"));
  int delayMs = config.GetInt("social.delay_ms", DefaultDelayMs);
  // Zero is accepted and means no added delay; a negative value goes back to the default and is
  // not cut to zero.
  if (delayMs < 0) {
    Log::Warning("games", "social.delay_ms " + std::to_string(delayMs) + " is negative; using " +
                              std::to_string(DefaultDelayMs));
    delayMs = DefaultDelayMs;
  }
  // The event queue takes its delays in seconds: 250 ms becomes 0.25.
  delaySeconds = delayMs / 1000.0;
  std::filesystem::path file = engine.DataDir().empty() ? std::filesystem::path(":memory:")
                                                        : engine.DataDir() / DatabaseFile;
  std::string seed = config.GetString("social.seed", "");
  // On the worker, at the first request.
  worker = std::make_unique<GamesWorker>(engine.Events(), [this, file, seed] {
    // Runs on the lane, so it uses its own copies of file and seed, and of the service reads just
    // requestTime, which is atomic. It runs again after a failed opening or once the worker has
    // dropped its store, and the seed is then applied again. An exception from the seeding counts
    // as a failed opening.
    auto db = std::make_unique<GamesDatabase>(file);
    if (!seed.empty()) SeedFile(*db, seed, requestTime.load());
    return db;
  });
}

LocalGamesService::~LocalGamesService() = default;

// The flag goes up before the worker stops, so a retry timer still in the queue finds it and hands
// over no further job. Stop then waits for the jobs already handed over; a Query made later gets
// false in its finish.
void LocalGamesService::Shutdown(Engine&) {
  shutDown = true;
  // Written now or never: a score still kept is in the log, so it is not lost without a word.
  for (const KeptScore& kept : keptScores)
    Log::Warning("games", "a score of " + std::to_string(kept.score) + " on " +
                              kept.leaderboardId + " could not be stored before the game ended");
  worker->Stop();
}

// A GamesClient module that the engine already has takes precedence. The local service is created
// here on first use, so callers need no set-up step.
GamesClient& GamesClient::Of(Engine& engine) {
  if (auto* client = engine.GetModule<GamesClient>()) return *client;
  return LocalGamesService::Of(engine);
}

LocalGamesService& LocalGamesService::Of(Engine& engine) {
  if (auto* service = engine.GetModule<LocalGamesService>()) return *service;
  return static_cast<LocalGamesService&>(
      engine.AddModule(std::make_unique<LocalGamesService>(engine)));
}

// Blocks until the jobs handed over so far have run. The reference belongs to the caller until the
// next job, so it must not be kept across another request.
GamesDatabase& LocalGamesService::Database() {
  requestTime = now();
  GamesDatabase* store = worker->Idle();
  if (!store) throw GamesDatabaseError("games.db: cannot be opened (the log says why)");
  return *store;
}

// The way from requests to the store. Work runs on the lane and must not touch the service's
// members; finish runs on the frame loop and learns whether the work succeeded. A request that may
// not proceed still gets its finish, with false.
void LocalGamesService::Query(std::string what, bool proceed, GamesWorker::Work work,
                              GamesWorker::Finish finish) {
  // Set before the job is handed over, because this job may be the one that opens the store, and
  // the opener stamps seeded scores with this time.
  requestTime = now();
  if (!proceed) {
    // No work, but in turn: answers keep the order they were asked in.
    work = nullptr;
    // The worker reports a job without work as successful, so the finish is wrapped to turn that
    // into the refusal the caller must see.
    finish = [finish = std::move(finish)](bool) { finish(false); };
  }
  bool fixedFrames = !engine.Platform() || engine.Platform()->FixedFrames();
  // With RunNow the finish runs before Query returns, with Submit at a later delivery. Callers
  // therefore make Query their last step, and set any state the finish relies on beforehand.
  if (fixedFrames) {
    worker->RunNow(std::move(what), std::move(work), std::move(finish));
  } else {
    worker->Submit(std::move(what), std::move(work), std::move(finish));
  }
}

// Asked afresh on each call, so a renamed player is picked up at the next sign-in or score.
std::string LocalGamesService::CurrentName() const {
  return nameSource ? nameSource() : std::string(DefaultPlayerName);
}

// ---- seeding ---------------------------------------------------------------------------------

void LocalGamesService::SeedFromFile(const std::string& file) {
  // One reading of the clock serves both uses: the opener's seeding, should this job open the
  // store, and the seeding asked for here.
  std::int64_t time = requestTime = now();
  // RunNow returns after the work is done, which is what allows the lambda to capture by
  // reference. There is no finish, so a failure shows in the log alone.
  worker->RunNow(
      "seeding", [&](GamesDatabase& db) { SeedFile(db, file, time); }, nullptr);
}

void LocalGamesService::Seed(const nlohmann::json& document, const std::string& source) {
  std::int64_t time = requestTime = now();
  worker->RunNow(
      "seeding", [&](GamesDatabase& db) { ApplySeed(db, document, source, time); }, nullptr);
}

// Runs on the lane, so it logs through GamesLog and its lines stay with the job. A file that
// cannot be read or parsed is logged and not thrown: when the opener calls this, the store still
// opens, without the seeded players.
void LocalGamesService::SeedFile(GamesDatabase& db, const std::string& file, std::int64_t time) {
  // Through the safe reader: a FIFO named by --set social.seed=FILE must not hang the game.
  // 100,000 players take about 5 MiB; the limit only stops a runaway file.
  constexpr std::size_t MaxSeedFileBytes = 64 * 1024 * 1024;
  // A player is an object in a list in an object: a few levels. A document nested thousands
  // deep is refused before it is parsed (it would overflow this thread's stack).
  FileRead read = ReadRegularFile(file, MaxSeedFileBytes);
  if (!read.Ok()) {
    GamesLog(LogLevel::Error,
             "seed " + file + ": cannot be read (" + read.reason + "); no players added");
    return;
  }
  JsonParse<nlohmann::json> parsed =
      ParseJsonText(read.bytes, {.maxBytes = MaxSeedFileBytes, .maxDepth = 16});
  if (!parsed.Ok()) {
    GamesLog(LogLevel::Error, "seed " + file + ": " + parsed.error + "; no players added");
    return;
  }
  ApplySeed(db, *parsed.document, "seed " + file, time);
}

// Malformed players are logged and skipped one by one, while an error from the store undoes the
// whole seed, so the store holds either all the valid players of the document or none of its
// changes.
void LocalGamesService::ApplySeed(GamesDatabase& db, const nlohmann::json& document,
                                  const std::string& source, std::int64_t time) {
  // The tests run from left to right and the order matters: indexing a const JSON object with a
  // key it lacks is not allowed, so contains comes before each lookup.
  if (!document.is_object() || !document.contains("players") || !document["players"].is_array()) {
    GamesLog(LogLevel::Error, source + ": expected {\"players\": [...]}; no players added");
    return;
  }
  const nlohmann::json& players = document["players"];
  int added = 0;
  {
    db.Begin();
    try {
      for (std::size_t i = 0; i < players.size(); ++i) {
        const nlohmann::json& player = players[i];
        std::string place = source + ": players[" + std::to_string(i) + "]";
        if (!player.is_object() || !player.contains("id") || !player["id"].is_string() ||
            player["id"].get<std::string>().empty() || !player.contains("name") ||
            !player["name"].is_string()) {
          GamesLog(LogLevel::Error,
                   place + ": needs a non-empty \"id\" and a \"name\" (strings); skipped");
          continue;
        }
        // A player without "scores" gets an empty object here and is stored with a name alone. A
        // "scores" that is present but null is not an object, so that player is skipped.
        const nlohmann::json scores = player.value("scores", nlohmann::json::object());
        bool scoresOk = scores.is_object();
        // A whole number past the 64-bit range is read as an unsigned or a float; neither
        // is a score.
        for (const auto& [board, value] : scores.items()) {
          // The parser keeps non-negative whole numbers as unsigned, hence the upper bound:
          // 9223372036854775807 passes and 9223372036854775808 fails. -5 is signed and skips the
          // bound, and 3.5 is no integer at all.
          scoresOk = scoresOk && value.is_number_integer() &&
                     (!value.is_number_unsigned() ||
                      value.get<std::uint64_t>() <=
                          static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
        }
        // Every score is checked before the first write, so a bad one leaves the player out
        // entirely and not half stored.
        if (!scoresOk) {
          GamesLog(LogLevel::Error,
                   place + ": \"scores\" must map leaderboard ids to whole numbers; skipped");
          continue;
        }
        std::string id = player["id"].get<std::string>();
        db.PutPlayer(id, player["name"].get<std::string>());
        for (const auto& [board, value] : scores.items()) {
          db.ReplaceScores(board, id, value.get<std::int64_t>(), time);
        }
        ++added;
      }
      db.Commit();
    } catch (...) {
      // The transaction must be closed before the error goes on: the worker may run the same job
      // again on a new file, or keep this store for the next job.
      db.Rollback();
      throw;
    }
  }
  GamesLog(LogLevel::Info, source + ": " + std::to_string(added) + " players added or updated");
}

// ---- completions -----------------------------------------------------------------------------

void LocalGamesService::Answer(std::string what, std::function<void(bool)> answer) {
  // While holding, the request is kept under its name until HoldCompletions(false) or
  // ReleaseCompletion. Otherwise it is answered with true after the delay, which means the service
  // responded; whether the request itself worked is settled later, in Query.
  if (holding) {
    held.push_back({std::move(what), std::move(answer)});
    return;
  }
  engine.Events().Post([answer = std::move(answer)] { answer(true); }, delaySeconds);
}

// Switching the hold off answers the waiting requests with true in the order they were asked.
// Their delay counts from this moment, not from the original call.
void LocalGamesService::HoldCompletions(bool hold) {
  holding = hold;
  if (hold) return;
  std::vector<Pending> waiting = std::move(held);
  held.clear();
  for (Pending& pending : waiting) {
    engine.Events().Post([answer = std::move(pending.answer)] { answer(true); }, delaySeconds);
  }
}

// The position of a name in this list is the index that ReleaseCompletion takes.
std::vector<std::string> LocalGamesService::HeldCompletions() const {
  std::vector<std::string> what;
  for (const Pending& pending : held) what.push_back(pending.what);
  return what;
}

// Requests may be released in any order. Later ones move down by one: with A, B and C held,
// releasing 0 leaves B at 0 and C at 1. With succeed false the completion still runs, but its
// Query does no work and reports failure.
void LocalGamesService::ReleaseCompletion(std::size_t index, bool succeed) {
  if (index >= held.size()) {
    throw std::out_of_range("LocalGamesService: no held completion " + std::to_string(index) +
                            " (" + std::to_string(held.size()) + " held)");
  }
  // The answer is moved out before the erase, which destroys the entry that held it.
  auto answer = std::move(held[index].answer);
  held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
  engine.Events().Post([answer = std::move(answer), succeed] { answer(succeed); }, delaySeconds);
}

// ---- the games-services client ---------------------------------------------------------------

void LocalGamesService::InitializeInstance(const GamesClientConfiguration&) {
  initialized = true;
  // Adding 0.5 rounds to the nearest millisecond. The cast alone would cut a product such as
  // 249.99999 down to 249.
  Log::Info("games", "local games service ready (sign-in " + std::string(SignInText(signIn)) +
                         ", " + std::to_string(static_cast<int>(delaySeconds * 1000 + 0.5)) +
                         " ms)");
}

// Creating or initializing the service does not make it the social platform; this call does.
void LocalGamesService::Activate() {
  Social::Of(engine).SetActive(this);
}

// Answers the zero-based index of the first row to show, for a zero-based place. With 100 players
// and 10 rows, place 50 starts at 45, place 2 at 0 (not -3) and place 98 at 90 (not 93), so the
// page stays full at both ends. A player without a place gets the top of the ranking.
std::int64_t LocalGamesService::FirstRow(std::int64_t players, std::optional<std::int64_t> place,
                                         LeaderboardStart start, int rowCount) {
  if (rowCount <= 0 || start != LeaderboardStart::PlayerCentered || !place) return 0;
  // The inner max keeps the upper limit from going below zero when there are fewer players than
  // rows; std::clamp requires its limits to be in order.
  return std::clamp<std::int64_t>(*place - rowCount / 2, 0,
                                  std::max<std::int64_t>(0, players - rowCount));
}

void LocalGamesService::LoadScores(const std::string& leaderboardId, LeaderboardStart start,
                                   int rowCount, LeaderboardCollection collection,
                                   LeaderboardTimeSpan timeSpan,
                                   std::function<void(const LeaderboardScoreData&)> done) {
  // Taken at the call, before the delay: a request made while signed out fails even if a sign-in
  // completes in the meantime. The other requests do the same.
  bool allowed = signedIn;
  Answer("LoadScores " + leaderboardId, [=, this, done = std::move(done)](bool succeed) {
    // Shared by the work, which fills it on the lane, and the finish, which reads it afterwards on
    // the frame loop.
    auto data = std::make_shared<LeaderboardScoreData>();
    data->id = leaderboardId;
    std::int64_t since = Since(timeSpan, now());
    std::string player = userId;
    auto work = [=](GamesDatabase& db) {
      // Over all time each read is a range of the index; over a span the ranking is worked out
      // once and read here.
      std::optional<GamesDatabase::Standing> own;
      std::vector<GamesDatabase::Ranked> span;
      if (since > 0) {
        span = db.Ranking(leaderboardId, since);
        auto at = std::find_if(span.begin(), span.end(),
                               [&](const auto& r) { return r.player == player; });
        // The distance from the start of the ranking is the zero-based place that FirstRow
        // expects; the row's own rank is a separate value.
        if (at != span.end()) own = GamesDatabase::Standing{*at, at - span.begin()};
      } else {
        own = db.StandingOf(leaderboardId, player, since);
      }
      if (own) data->playerScore = ToScore(leaderboardId, own->row);
      // No friends on a desktop: the social collection is the local player alone.
      if (collection == LeaderboardCollection::Social) {
        data->approximateCount = own ? 1 : 0;
        if (own && rowCount > 0) data->scores.push_back(*data->playerScore);
        return;
      }
      std::int64_t players = since > 0 ? std::ssize(span) : db.PlayerCount(leaderboardId, since);
      data->approximateCount = static_cast<std::uint64_t>(players);
      std::int64_t first =
          FirstRow(players, own ? std::optional(own->place) : std::nullopt, start, rowCount);
      std::vector<GamesDatabase::Ranked> rows;
      if (since > 0) {
        // Both ends are limited to the ranking: 7 entries with 10 rows asked for give 7 rows, and
        // a negative rowCount gives none.
        auto from = span.begin() + std::min(first, players);
        rows.assign(from, from + std::min<std::int64_t>(std::max(rowCount, 0), span.end() - from));
      } else {
        rows = db.RankingRows(leaderboardId, since, first, rowCount);
      }
      for (const auto& row : rows) data->scores.push_back(ToScore(leaderboardId, row));
    };
    Query("loading scores", succeed && allowed, std::move(work), [data, done](bool ok) {
      if (!ok) {
        // A failed read may have left data partly filled, so the caller gets a new object carrying
        // just the id.
        LeaderboardScoreData failed;
        failed.id = data->id;
        done(failed);
        return;
      }
      data->valid = true;
      done(*data);
    });
  });
}

// ---- the social platform ---------------------------------------------------------------------

void LocalGamesService::Authenticate(std::function<void(bool)> done) {
  ++signInRequests;
  SignIn outcome = signIn;
  // Leaves before Answer, so this request does not appear among the held completions and done is
  // not called. It is still counted in signInRequests.
  if (outcome == SignIn::NeverAnswer) {
    Log::Info("games", "sign-in asked; no answer will come (social.signin never)");
    return;
  }
  Answer("Authenticate", [this, outcome, done = std::move(done)](bool succeed) {
    std::string name = CurrentName();
    auto id = std::make_shared<std::string>();
    Query(
        "signing in", succeed && outcome == SignIn::Succeed,
        [id, name](GamesDatabase& db) {
          *id = db.LocalPlayerId();
          db.PutPlayer(*id, name);
        },
        [this, id, name, done, asked = succeed && outcome == SignIn::Succeed](bool ok) {
          // A failed attempt also ends an earlier sign-in.
          signedIn = ok;
          if (ok) {
            userId = *id;
            userName = name;
            Log::Info("games", "signed in");
          } else if (asked) {
            // Refused by the store, not by the player: sign in again once it answers.
            wantsSignIn = true;
            RetryLater();
          }
          // Reports this attempt alone. If Retry signs the player in later, done is not called
          // again.
          done(ok);
        });
  });
}

// A refused or failed load answers with an empty list, so done gets no separate sign of failure.
void LocalGamesService::LoadAchievements(std::function<void(std::vector<Achievement>)> done) {
  bool allowed = signedIn;
  Answer("LoadAchievements", [this, allowed, done = std::move(done)](bool succeed) {
    auto found = std::make_shared<std::vector<Achievement>>();
    std::string player = userId;
    Query(
        "loading achievements", succeed && allowed,
        [found, player](GamesDatabase& db) { *found = db.Achievements(player); },
        [found, done](bool ok) { done(ok ? std::move(*found) : std::vector<Achievement>()); });
  });
}

// A failed report ends with done(false); unlike a score, it is not kept for a later try.
void LocalGamesService::ReportProgress(const std::string& achievementId, double percent,
                                       std::function<void(bool)> done) {
  bool allowed = signedIn;
  Answer("ReportProgress " + achievementId, [=, this, done = std::move(done)](bool succeed) {
    std::string player = userId;
    std::int64_t time = now();
    Query(
        "reporting an achievement", succeed && allowed,
        [=](GamesDatabase& db) { db.SetProgress(player, achievementId, percent, time); }, done);
  });
}

void LocalGamesService::LoadScores(std::shared_ptr<SocialLeaderboard> board,
                                   std::function<void(bool)> done) {
  bool allowed = signedIn;
  // Built before the call below, because that call moves board away and the order in which
  // arguments are evaluated is not fixed.
  std::string what = "LoadScores " + board->Id() + " (social)";
  Answer(std::move(what), [this, allowed, board = std::move(board),
                           done = std::move(done)](bool succeed) {
    struct Loaded {
      std::vector<Score> scores;
      std::optional<Score> own;
    };
    auto loaded = std::make_shared<Loaded>();
    std::string id = board->Id(), player = userId;
    // The id and the filter are copied on the frame loop so that the work does not touch the
    // board, which the game may be using.
    std::vector<std::string> filter = board->UserFilter();
    auto work = [=](GamesDatabase& db) {
      if (auto own = db.StandingOf(id, player, 0)) loaded->own = ToScore(id, own->row);
      if (filter.empty()) {
        for (const auto& row : db.Ranking(id, 0)) loaded->scores.push_back(ToScore(id, row));
        return;
      }
      // Each asked-for player once, in ranking order.
      std::vector<GamesDatabase::Standing> found;
      // A filter of c, a, c finds c once; the sort by place then puts a first if a ranks higher.
      // Users without a standing on this board are left out.
      for (const std::string& user : filter) {
        bool seen = std::any_of(found.begin(), found.end(),
                                [&](const auto& standing) { return standing.row.player == user; });
        auto standing = db.StandingOf(id, user, 0);
        if (standing && !seen) found.push_back(*standing);
      }
      std::sort(found.begin(), found.end(),
                [](const auto& a, const auto& b) { return a.place < b.place; });
      for (const auto& standing : found) loaded->scores.push_back(ToScore(id, standing.row));
    };
    Query("loading scores", succeed && allowed, std::move(work), [board, loaded, done](bool ok) {
      // Cleared on success and failure alike, and before done, so done sees a board that is no
      // longer loading. After a failure the scores the board already had are left as they were.
      board->SetLoading(false);
      if (ok) board->SetLoaded(std::move(loaded->scores), std::move(loaded->own));
      done(ok);
    });
  });
}

// A score the store could not take is kept in memory with the time it was reported, and
// StoreKeptScores writes it later with that time. The caller still hears false, since nothing has
// been stored yet.
void LocalGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool)> done) {
  bool allowed = signedIn;
  Answer("ReportScore " + leaderboardId + " " + std::to_string(score),
         [=, this, done = std::move(done)](bool succeed) {
           std::string name = CurrentName(), player = userId;
           std::int64_t time = now();
           // No timer is started here: wantsSignIn is set together with RetryLater, whose Retry
           // signs in and then stores the kept scores.
           if (succeed && !allowed && wantsSignIn) {
             // Signed out only because the store did not answer: kept for the sign-in to come.
             keptScores.push_back({leaderboardId, score, time});
             done(false);
             return;
           }
           Query(
               "reporting a score", succeed && allowed,
               [=](GamesDatabase& db) {
                 // The name may have changed since the sign-in (the player renamed
                 // themselves).
                 db.PutPlayer(player, name);
                 db.AddScore(leaderboardId, player, score, time);
               },
               [=, this](bool ok) {
                 if (ok) userName = name;
                 // Keeps the score when the store itself failed. A refused completion or a
                 // signed-out player also gives false here, but is a final answer.
                 if (!ok && succeed && allowed) {
                   keptScores.push_back({leaderboardId, score, time});
                   RetryLater();
                 }
                 done(ok);
               });
         });
}

// At most one timer is pending, so several failures close together share a single retry.
void LocalGamesService::RetryLater() {
  if (retryPending || shutDown) return;
  retryPending = true;
  // The waits double: 1, 2, 4, 8, 16 and 32 seconds, then 60, where 1 << 6 would give 64. The
  // inner min also stops the shift from growing with a long row of failures.
  const double seconds = std::min(60.0, static_cast<double>(1 << std::min(retries, 6)));
  ++retries;
  Log::Warning("games", "the games store cannot be used now; trying again in " +
                            std::to_string(static_cast<int>(seconds)) + " s");
  engine.Events().Post([this] { Retry(); }, seconds);
}

void LocalGamesService::Retry() {
  // Cleared first, because on fixed frames the finish below runs before this method returns, and
  // its RetryLater would otherwise be ignored.
  retryPending = false;
  if (shutDown) return;
  // The player is still signed in and just scores are waiting, so no new sign-in is needed.
  if (!wantsSignIn) {
    StoreKeptScores();
    return;
  }
  std::string name = CurrentName();
  auto id = std::make_shared<std::string>();
  Query(
      "signing in again", true,
      [id, name](GamesDatabase& db) {
        *id = db.LocalPlayerId();
        db.PutPlayer(*id, name);
      },
      [this, id, name](bool ok) {
        if (!ok) {
          RetryLater();
          return;
        }
        // The sign-in state must be complete before StoreKeptScores runs, as it copies userId and
        // userName and passes signedIn on as its permission to proceed.
        wantsSignIn = false;
        signedIn = true;
        userId = *id;
        userName = name;
        Log::Info("games", "signed in (the store answers again)");
        StoreKeptScores();
      });
}

void LocalGamesService::StoreKeptScores() {
  if (keptScores.empty()) {
    // Nothing is waiting any more, so the next failure starts again from a wait of one second.
    retries = 0;
    return;
  }
  // The batch leaves the member before the job starts, so scores kept while the job runs gather in
  // a list of their own.
  auto scores = std::make_shared<std::vector<KeptScore>>(std::move(keptScores));
  keptScores.clear();
  std::string player = userId, name = userName;
  Query(
      "storing kept scores", signedIn,
      [scores, player, name](GamesDatabase& db) {
        // One transaction for the batch: after a failure none of its scores are stored, so the
        // finish can put the whole batch back without any being written twice.
        db.Begin();
        try {
          db.PutPlayer(player, name);
          for (const KeptScore& kept : *scores)
            db.AddScore(kept.leaderboardId, player, kept.score, kept.time);
          db.Commit();
        } catch (...) {
          db.Rollback();
          throw;
        }
      },
      [this, scores](bool ok) {
        if (ok) {
          retries = 0;
          Log::Info("games", std::to_string(scores->size()) + " kept score(s) stored");
          return;
        }
        // Put back in front to keep the order of reporting: if A and B were being stored while C
        // was kept, the list becomes A, B, C.
        keptScores.insert(keptScores.begin(), scores->begin(), scores->end());
        RetryLater();
      });
}

// Needs a signed-in player like the other loads, and answers with an empty list on refusal or
// failure.
void LocalGamesService::LoadUsers(const std::vector<std::string>& userIds,
                                  std::function<void(std::vector<UserProfile>)> done) {
  bool allowed = signedIn;
  Answer("LoadUsers", [this, allowed, userIds, done = std::move(done)](bool succeed) {
    auto found = std::make_shared<std::vector<UserProfile>>();
    Query(
        "loading players", succeed && allowed,
        [found, userIds](GamesDatabase& db) { *found = db.Players(userIds); },
        [found, done](bool ok) { done(ok ? std::move(*found) : std::vector<UserProfile>()); });
  });
}

// ---- the native screens ----------------------------------------------------------------------
// Each opens once its lines have been read; a failed read shows the screen's empty text.

bool LocalGamesService::RequireSignIn(const char* screen) const {
  // The screens have no callback to report to, so a refusal goes to the log and nothing opens.
  if (signedIn) return true;
  Log::Info("games", std::string("the ") + screen + " screen needs a signed-in player");
  return false;
}

void LocalGamesService::ShowAchievementsUI() {
  if (!RequireSignIn("achievements")) return;
  auto achievements = std::make_shared<std::vector<Achievement>>();
  std::string player = userId;
  Query(
      "showing the achievements", true,
      [achievements, player](GamesDatabase& db) { *achievements = db.Achievements(player); },
      [this, achievements](bool) {
        std::vector<GamesOverlay::Line> lines;
        // The percentage is cut, not rounded: 99.9 shows as 99%. The unlocked text and the
        // highlight follow the completed flag, not the number.
        for (const Achievement& achievement : *achievements) {
          std::string state =
              achievement.completed
                  ? "UNLoCKED"
                  : std::to_string(static_cast<int>(achievement.percentCompleted)) + "%";
          lines.push_back({"", achievement.id, state, achievement.completed});
        }
        GamesOverlay::Open(engine, "ACHIEVEMENTS", std::move(lines), "No achievements yet");
      });
}

void LocalGamesService::ShowLeaderboardUI() {
  if (!RequireSignIn("leaderboards")) return;
  auto lines = std::make_shared<std::vector<GamesOverlay::Line>>();
  std::string player = userId;
  Query(
      "showing the leaderboards", true,
      [lines, player](GamesDatabase& db) {
        // The worker runs a job a second time after replacing a damaged file, so lines from the
        // broken first run must go. The single-board screen clears its lines for the same reason.
        lines->clear();
        for (const std::string& board : db.Leaderboards()) {
          // A board without a score by the player is still listed, with "-" for the rank and no
          // value.
          std::optional<GamesDatabase::Standing> own = db.StandingOf(board, player, 0);
          std::string rank = own ? std::to_string(own->row.rank) + "." : "-";
          std::string best = own ? std::to_string(own->row.value) : "";
          lines->push_back({rank, board, best, false});
        }
      },
      [this, lines](bool) {
        GamesOverlay::Open(engine, "LEADERBoARDS", std::move(*lines), "No leaderboards yet");
      });
}

void LocalGamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
  if (!RequireSignIn("leaderboard")) return;
  auto lines = std::make_shared<std::vector<GamesOverlay::Line>>();
  std::string player = userId;
  auto work = [lines, player, leaderboardId](GamesDatabase& db) {
    lines->clear();
    std::optional<GamesDatabase::Standing> own = db.StandingOf(leaderboardId, player, 0);
    // Centers the page on the player: with 30 players and the player at place 12, the ten rows
    // start at 7. A player with no score here sees the top ten.
    std::int64_t first =
        FirstRow(db.PlayerCount(leaderboardId, 0), own ? std::optional(own->place) : std::nullopt,
                 LeaderboardStart::PlayerCentered, GamesOverlay::MaxLines);
    auto page = db.RankingRows(leaderboardId, 0, first, GamesOverlay::MaxLines);
    std::vector<std::string> ids;
    for (const auto& row : page) ids.push_back(row.player);
    // The names for the whole page come from one read. Below, a row whose player has no profile
    // shows the player id instead.
    std::vector<UserProfile> profiles = db.Players(ids);
    for (const auto& row : page) {
      auto profile = std::find_if(profiles.begin(), profiles.end(),
                                  [&](const UserProfile& p) { return p.id == row.player; });
      std::string name = profile == profiles.end() ? row.player : profile->userName;
      lines->push_back(
          {std::to_string(row.rank) + ".", name, std::to_string(row.value), row.player == player});
    }
  };
  Query("showing a leaderboard", true, std::move(work), [this, lines, leaderboardId](bool) {
    GamesOverlay::Open(engine, leaderboardId, std::move(*lines), "No scores yet");
  });
}

// ---- engine module ---------------------------------------------------------------------------

void LocalGamesService::Dump(Engine& running, nlohmann::ordered_json& dump) {
  // Built from members and the open overlay without asking the store, so a dump does not wait for
  // the worker. The playerName is the last one the store accepted, which can lag behind
  // CurrentName.
  GamesOverlay* overlay = GamesOverlay::Find(running);
  dump["gamesService"] = {{"signIn", SignInText(signIn)},
                          {"delayMs", static_cast<int>(delaySeconds * 1000 + 0.5)},
                          {"signedIn", signedIn},
                          {"playerName", userName},
                          {"signInRequests", signInRequests},
                          {"overlay", overlay ? overlay->Title() : ""}};
}

}  // namespace engine
