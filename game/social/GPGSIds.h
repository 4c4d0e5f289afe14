#pragma once
// GPGSIds: the game's identifiers on the games service — its one leaderboard and five
// achievements — under the service's own names. They are configuration of the game's entry in
// the service ("social.*" of config/game.json), so they are read from there rather than compiled
// in; Soc's identifiers of the same meaning are these very values.

#include <string>

namespace engine {
class Config;
}

namespace whirlix {

struct GPGSIds {
  std::string leaderboard_infamous_drivers;
  std::string achievement_get_10_tickets;
  std::string achievement_get_25_tickets;
  std::string achievement_get_50_tickets;
  std::string achievement_get_100_tickets;
  std::string achievement_unlock_all_cars;

  // The identifiers of the configuration; a missing one takes a readable stand-in.
  static GPGSIds FromConfig(const engine::Config& config);
};

}  // namespace whirlix
