#include "engine/services/LocalGamesService.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/GamesOverlay.h"

namespace engine {
namespace {

constexpr std::int64_t Day = 24 * 60 * 60;

LocalGamesService::SignIn ReadSignIn(const std::string& text) {
  if (text == "ok") return LocalGamesService::SignIn::Succeed;
  if (text == "fail") return LocalGamesService::SignIn::Fail;
  if (text == "never") return LocalGamesService::SignIn::NeverAnswer;
  Log::Warning("games", "social.signin \"" + text + "\" is not ok, fail or never; using ok");
  return LocalGamesService::SignIn::Succeed;
}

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

std::int64_t SystemClock() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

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
  if (delayMs < 0) {
    Log::Warning("games", "social.delay_ms " + std::to_string(delayMs) + " is negative; using " +
                              std::to_string(DefaultDelayMs));
    delayMs = DefaultDelayMs;
  }
  delaySeconds = delayMs / 1000.0;
}

LocalGamesService::~LocalGamesService() = default;

GamesClient& GamesClient::Of(Engine& engine) {
  if (auto* client = engine.GetModule<GamesClient>()) return *client;
  return LocalGamesService::Of(engine);
}

LocalGamesService& LocalGamesService::Of(Engine& engine) {
  if (auto* service = engine.GetModule<LocalGamesService>()) return *service;
  return static_cast<LocalGamesService&>(
      engine.AddModule(std::make_unique<LocalGamesService>(engine)));
}

GamesDatabase& LocalGamesService::Database() {
  if (database) return *database;
  std::filesystem::path file = engine.DataDir().empty() ? std::filesystem::path(":memory:")
                                                        : engine.DataDir() / DatabaseFile;
  database = std::make_unique<GamesDatabase>(file);
  std::string seed = engine.Config().GetString("social.seed", "");
  if (!seed.empty()) SeedFromFile(seed);
  return *database;
}

bool LocalGamesService::Store(const char* what, const std::function<void(GamesDatabase&)>& work) {
  try {
    work(Database());
    return true;
  } catch (const GamesDatabaseError& error) {
    Log::Error("games", std::string(what) + ": " + error.what());
    return false;
  }
}

std::string LocalGamesService::CurrentName() const {
  return nameSource ? nameSource() : std::string(DefaultPlayerName);
}

// ---- seeding ---------------------------------------------------------------------------------

void LocalGamesService::SeedFromFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Error("games", "seed " + file + ": cannot be read; no players added");
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json document = nlohmann::json::parse(text.str(), nullptr, false);
  if (document.is_discarded()) {
    Log::Error("games", "seed " + file + ": not JSON; no players added");
    return;
  }
  Seed(document, "seed " + file);
}

void LocalGamesService::Seed(const nlohmann::json& document, const std::string& source) {
  if (!document.is_object() || !document.contains("players") || !document["players"].is_array()) {
    Log::Error("games", source + ": expected {\"players\": [...]}; no players added");
    return;
  }
  const nlohmann::json& players = document["players"];
  std::int64_t time = now();
  int added = 0;
  Store("seeding", [&](GamesDatabase& db) {
    db.Begin();
    try {
      for (std::size_t i = 0; i < players.size(); ++i) {
        const nlohmann::json& player = players[i];
        std::string place = source + ": players[" + std::to_string(i) + "]";
        if (!player.is_object() || !player.contains("id") || !player["id"].is_string() ||
            player["id"].get<std::string>().empty() || !player.contains("name") ||
            !player["name"].is_string()) {
          Log::Error("games",
                     place + ": needs a non-empty \"id\" and a \"name\" (strings); skipped");
          continue;
        }
        const nlohmann::json scores = player.value("scores", nlohmann::json::object());
        bool scoresOk = scores.is_object();
        for (const auto& [board, value] : scores.items()) {
          scoresOk = scoresOk && value.is_number_integer();
        }
        if (!scoresOk) {
          Log::Error("games",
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
      db.Rollback();
      throw;
    }
  });
  Log::Info("games", source + ": " + std::to_string(added) + " players added or updated");
}

// ---- completions -----------------------------------------------------------------------------

void LocalGamesService::Answer(std::string what, std::function<void(bool)> answer) {
  if (holding) {
    held.push_back({std::move(what), std::move(answer)});
    return;
  }
  engine.Events().Post([answer = std::move(answer)] { answer(true); }, delaySeconds);
}

void LocalGamesService::HoldCompletions(bool hold) {
  holding = hold;
  if (hold) return;
  std::vector<Pending> waiting = std::move(held);
  held.clear();
  for (Pending& pending : waiting) {
    engine.Events().Post([answer = std::move(pending.answer)] { answer(true); }, delaySeconds);
  }
}

std::vector<std::string> LocalGamesService::HeldCompletions() const {
  std::vector<std::string> what;
  for (const Pending& pending : held) what.push_back(pending.what);
  return what;
}

void LocalGamesService::ReleaseCompletion(std::size_t index, bool succeed) {
  if (index >= held.size()) {
    throw std::out_of_range("LocalGamesService: no held completion " + std::to_string(index) +
                            " (" + std::to_string(held.size()) + " held)");
  }
  auto answer = std::move(held[index].answer);
  held.erase(held.begin() + static_cast<std::ptrdiff_t>(index));
  engine.Events().Post([answer = std::move(answer), succeed] { answer(succeed); }, delaySeconds);
}

// ---- the games-services client ---------------------------------------------------------------

void LocalGamesService::InitializeInstance(const GamesClientConfiguration&) {
  initialized = true;
  Log::Info("games", "local games service ready (sign-in " + std::string(SignInText(signIn)) +
                         ", " + std::to_string(static_cast<int>(delaySeconds * 1000 + 0.5)) +
                         " ms)");
}

void LocalGamesService::Activate() {
  Social::Of(engine).SetActive(this);
}

std::vector<GamesDatabase::Ranked> LocalGamesService::Page(
    const std::vector<GamesDatabase::Ranked>& ranking, const std::string& player,
    LeaderboardStart start, int rowCount) {
  if (rowCount <= 0) return {};
  auto count = static_cast<std::ptrdiff_t>(ranking.size());
  std::ptrdiff_t first = 0;
  if (start == LeaderboardStart::PlayerCentered) {
    auto own = std::find_if(ranking.begin(), ranking.end(),
                            [&](const GamesDatabase::Ranked& row) { return row.player == player; });
    if (own != ranking.end()) {
      std::ptrdiff_t at = own - ranking.begin();
      first = std::clamp<std::ptrdiff_t>(at - rowCount / 2, 0,
                                         std::max<std::ptrdiff_t>(0, count - rowCount));
    }
  }
  std::ptrdiff_t last = std::min<std::ptrdiff_t>(count, first + rowCount);
  return {ranking.begin() + first, ranking.begin() + last};
}

void LocalGamesService::LoadScores(const std::string& leaderboardId, LeaderboardStart start,
                                   int rowCount, LeaderboardCollection collection,
                                   LeaderboardTimeSpan timeSpan,
                                   std::function<void(const LeaderboardScoreData&)> done) {
  bool allowed = signedIn;
  Answer("LoadScores " + leaderboardId, [=, this, done = std::move(done)](bool succeed) {
    LeaderboardScoreData data;
    data.id = leaderboardId;
    std::vector<GamesDatabase::Ranked> ranking;
    data.valid = succeed && allowed && Store("loading scores", [&](GamesDatabase& db) {
                   ranking = db.Ranking(leaderboardId, Since(timeSpan, now()));
                 });
    if (!data.valid) {
      done(data);
      return;
    }
    // No friends on a desktop: the social collection is the local player alone.
    if (collection == LeaderboardCollection::Social) {
      std::erase_if(ranking,
                    [&](const GamesDatabase::Ranked& row) { return row.player != userId; });
    }
    data.approximateCount = ranking.size();
    for (const auto& row : ranking) {
      if (row.player == userId) data.playerScore = ToScore(leaderboardId, row);
    }
    for (const auto& row : Page(ranking, userId, start, rowCount)) {
      data.scores.push_back(ToScore(leaderboardId, row));
    }
    done(data);
  });
}

// ---- the social platform ---------------------------------------------------------------------

void LocalGamesService::Authenticate(std::function<void(bool)> done) {
  ++signInRequests;
  SignIn outcome = signIn;
  if (outcome == SignIn::NeverAnswer) {
    Log::Info("games", "sign-in asked; no answer will come (social.signin never)");
    return;
  }
  Answer("Authenticate", [this, outcome, done = std::move(done)](bool succeed) {
    bool ok = succeed && outcome == SignIn::Succeed;
    std::string id, name = CurrentName();
    ok = ok && Store("signing in", [&](GamesDatabase& db) {
           id = db.LocalPlayerId();
           db.PutPlayer(id, name);
         });
    signedIn = ok;
    if (ok) {
      userId = id;
      userName = name;
      Log::Info("games", "signed in");
    }
    done(ok);
  });
}

void LocalGamesService::LoadAchievements(std::function<void(std::vector<Achievement>)> done) {
  bool allowed = signedIn;
  Answer("LoadAchievements", [this, allowed, done = std::move(done)](bool succeed) {
    std::vector<Achievement> found;
    if (succeed && allowed) {
      Store("loading achievements", [&](GamesDatabase& db) { found = db.Achievements(userId); });
    }
    done(std::move(found));
  });
}

void LocalGamesService::ReportProgress(const std::string& achievementId, double percent,
                                       std::function<void(bool)> done) {
  bool allowed = signedIn;
  Answer("ReportProgress " + achievementId, [=, this, done = std::move(done)](bool succeed) {
    done(succeed && allowed && Store("reporting an achievement", [&](GamesDatabase& db) {
           db.SetProgress(userId, achievementId, percent, now());
         }));
  });
}

void LocalGamesService::LoadScores(std::shared_ptr<SocialLeaderboard> board,
                                   std::function<void(bool)> done) {
  bool allowed = signedIn;
  std::string what = "LoadScores " + board->Id() + " (social)";
  Answer(std::move(what),
         [this, allowed, board = std::move(board), done = std::move(done)](bool succeed) {
           board->SetLoading(false);
           std::vector<GamesDatabase::Ranked> ranking;
           bool ok = succeed && allowed && Store("loading scores", [&](GamesDatabase& db) {
                       ranking = db.Ranking(board->Id(), 0);
                     });
           if (ok) {
             const std::vector<std::string>& filter = board->UserFilter();
             std::vector<Score> scores;
             std::optional<Score> own;
             for (const auto& row : ranking) {
               bool wanted = filter.empty() ||
                             std::find(filter.begin(), filter.end(), row.player) != filter.end();
               if (wanted) scores.push_back(ToScore(board->Id(), row));
               if (row.player == userId) own = ToScore(board->Id(), row);
             }
             board->SetLoaded(std::move(scores), std::move(own));
           }
           done(ok);
         });
}

void LocalGamesService::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    std::function<void(bool)> done) {
  bool allowed = signedIn;
  Answer("ReportScore " + leaderboardId + " " + std::to_string(score),
         [=, this, done = std::move(done)](bool succeed) {
           std::string name = CurrentName();
           bool ok = succeed && allowed && Store("reporting a score", [&](GamesDatabase& db) {
                       // The name may have changed since the sign-in (the player renamed
                       // themselves).
                       db.PutPlayer(userId, name);
                       db.AddScore(leaderboardId, userId, score, now());
                     });
           if (ok) userName = name;
           done(ok);
         });
}

void LocalGamesService::LoadUsers(const std::vector<std::string>& userIds,
                                  std::function<void(std::vector<UserProfile>)> done) {
  bool allowed = signedIn;
  Answer("LoadUsers", [this, allowed, userIds, done = std::move(done)](bool succeed) {
    std::vector<UserProfile> found;
    if (succeed && allowed) {
      Store("loading players", [&](GamesDatabase& db) { found = db.Players(userIds); });
    }
    done(std::move(found));
  });
}

// ---- the native screens ----------------------------------------------------------------------

bool LocalGamesService::RequireSignIn(const char* screen) const {
  if (signedIn) return true;
  Log::Info("games", std::string("the ") + screen + " screen needs a signed-in player");
  return false;
}

void LocalGamesService::ShowAchievementsUI() {
  if (!RequireSignIn("achievements")) return;
  std::vector<Achievement> achievements;
  Store("showing the achievements",
        [&](GamesDatabase& db) { achievements = db.Achievements(userId); });
  std::vector<GamesOverlay::Line> lines;
  for (const Achievement& achievement : achievements) {
    std::string state = achievement.completed
                            ? "UNLoCKED"
                            : std::to_string(static_cast<int>(achievement.percentCompleted)) + "%";
    lines.push_back({"", achievement.id, state, achievement.completed});
  }
  GamesOverlay::Open(engine, "ACHIEVEMENTS", std::move(lines), "No achievements yet");
}

void LocalGamesService::ShowLeaderboardUI() {
  if (!RequireSignIn("leaderboards")) return;
  std::vector<GamesOverlay::Line> lines;
  Store("showing the leaderboards", [&](GamesDatabase& db) {
    for (const std::string& board : db.Leaderboards()) {
      std::vector<GamesDatabase::Ranked> ranking = db.Ranking(board, 0);
      auto own =
          std::find_if(ranking.begin(), ranking.end(),
                       [&](const GamesDatabase::Ranked& row) { return row.player == userId; });
      std::string rank = own == ranking.end() ? "-" : std::to_string(own->rank) + ".";
      std::string best = own == ranking.end() ? "" : std::to_string(own->value);
      lines.push_back({rank, board, best, false});
    }
  });
  GamesOverlay::Open(engine, "LEADERBoARDS", std::move(lines), "No leaderboards yet");
}

void LocalGamesService::ShowLeaderboardUI(const std::string& leaderboardId) {
  if (!RequireSignIn("leaderboard")) return;
  std::vector<GamesOverlay::Line> lines;
  Store("showing a leaderboard", [&](GamesDatabase& db) {
    std::vector<GamesDatabase::Ranked> ranking = db.Ranking(leaderboardId, 0);
    std::vector<UserProfile> profiles;
    std::vector<std::string> ids;
    auto page = Page(ranking, userId, LeaderboardStart::PlayerCentered, GamesOverlay::MaxLines);
    for (const auto& row : page) ids.push_back(row.player);
    profiles = db.Players(ids);
    for (const auto& row : page) {
      auto profile = std::find_if(profiles.begin(), profiles.end(),
                                  [&](const UserProfile& p) { return p.id == row.player; });
      std::string name = profile == profiles.end() ? row.player : profile->userName;
      lines.push_back(
          {std::to_string(row.rank) + ".", name, std::to_string(row.value), row.player == userId});
    }
  });
  GamesOverlay::Open(engine, leaderboardId, std::move(lines), "No scores yet");
}

// ---- engine module ---------------------------------------------------------------------------

void LocalGamesService::Dump(Engine& running, nlohmann::ordered_json& dump) {
  GamesOverlay* overlay = GamesOverlay::Find(running);
  dump["gamesService"] = {{"signIn", SignInText(signIn)},
                          {"delayMs", static_cast<int>(delaySeconds * 1000 + 0.5)},
                          {"signedIn", signedIn},
                          {"playerName", userName},
                          {"signInRequests", signInRequests},
                          {"overlay", overlay ? overlay->Title() : ""}};
}

}  // namespace engine
