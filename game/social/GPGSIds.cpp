/*
 * Fills the set of service identifiers from the configuration in one pass and returns it by value,
 * so later changes to the configuration do not reach a set already made.
 */
#include "game/social/GPGSIds.h"

#include "engine/core/Config.h"

namespace whirlix {

GPGSIds GPGSIds::FromConfig(const engine::Config& config) {
  GPGSIds ids;
  // The second argument serves when the key is missing: without "social.achievement10Tickets", for
  // example, the identifier is "Get10Tickets".
  ids.leaderboard_infamous_drivers =
      config.GetString("social.leaderboardInfamousDrivers", "InfamousDrivers");
  ids.achievement_get_10_tickets = config.GetString("social.achievement10Tickets", "Get10Tickets");
  ids.achievement_get_25_tickets = config.GetString("social.achievement25Tickets", "Get25Tickets");
  ids.achievement_get_50_tickets = config.GetString("social.achievement50Tickets", "Get50Tickets");
  ids.achievement_get_100_tickets =
      config.GetString("social.achievement100Tickets", "Get100Tickets");
  ids.achievement_unlock_all_cars =
      config.GetString("social.achievementUnlockAllCars", "UnlockAllCars");
  return ids;
}

}  // namespace whirlix
