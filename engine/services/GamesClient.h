#pragma once
// GamesClient: the games-services client — its configuration, its activation as the engine's
// social platform, pages of a leaderboard's scores and its own leaderboard screen.
//
// One client serves an engine: the one added as a module, or else the desktop one
// (LocalGamesService), added at the first call of Of(). Its completions arrive on the frame loop
// in a later frame than the call that asked.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/services/SocialPlatform.h"

namespace engine {

class Engine;

// How the client is set up. The default (Builder().Build()) sets no option; the game's own
// identifiers on the service belong to the application package, not to this.
struct GamesClientConfiguration {
  class Builder {
   public:
    GamesClientConfiguration Build() const { return {}; }
  };
};

// Where a page of scores starts.
enum class LeaderboardStart {
  TopScores,       // at the best score
  PlayerCentered,  // with the local player's own score in the middle
};

// Whose scores a page holds.
enum class LeaderboardCollection {
  Public,  // every player's
  Social,  // the local player's circle: on a desktop, the local player alone
};

// Which scores count: each player's best of the last day, the last week, or ever.
enum class LeaderboardTimeSpan { Daily, Weekly, AllTime };

// One page of a leaderboard, as a score load answers it.
struct LeaderboardScoreData {
  // False when the load failed; the other members are then empty.
  bool valid = false;
  std::string id;
  // The number of players on the board (for the collection and time span asked).
  std::uint64_t approximateCount = 0;
  // The page, best first.
  std::vector<Score> scores;
  // The local player's own score, when they have one on the board.
  std::optional<Score> playerScore;
};

class GamesClient {
 public:
  virtual ~GamesClient() = default;

  // The engine's client; the desktop one is added at the first call when none was added.
  static GamesClient& Of(Engine& engine);

  virtual void InitializeInstance(const GamesClientConfiguration& configuration) = 0;
  // Makes this client the engine's social platform (Social::Active).
  virtual void Activate() = 0;
  // A page of `rowCount` scores of the board.
  virtual void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rowCount,
                          LeaderboardCollection collection, LeaderboardTimeSpan timeSpan,
                          std::function<void(const LeaderboardScoreData&)> done) = 0;
  // The client's own screen of that board (signed in only).
  virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

}  // namespace engine
