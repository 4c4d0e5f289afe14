#pragma once
// Steps the tests of the game's social services share: the engine's local games service, frames
// run until something holds, signing in, and giving the local player a rank on a board. All of
// it goes through the real service (SQLite in the test's data folder) and the real frame loop.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/LocalGamesService.h"
#include "game/social/Soc.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

// Frames the scene needs after the last social answer for every pending check of the social
// tasks (one a second) to have run: the start-up sequence's and its refresh's included.
constexpr int SocialSettleFrames = 4 * 60;

inline engine::LocalGamesService& LocalService(TestEngine& game) {
  return engine::LocalGamesService::Of(game.engine);
}

// Runs frames until `done()` holds, at most `maxFrames`; answers whether it came to hold.
template <class Done>
bool RunUntil(TestEngine& game, Done done, int maxFrames = 10 * 60) {
  for (int frame = 0; frame < maxFrames && !done(); ++frame) game.RunFrames(1);
  return done();
}

// Runs frames until the facade's player is signed in.
inline void RunUntilSignedIn(TestEngine& game, Soc& social) {
  ASSERT_TRUE(RunUntil(game, [&] { return social.IsAuthenticated(); })) << "no sign-in came";
}

// Gives the local player rank `rank` on `board`: rank - 1 other players with better scores, then
// the player's own score reported through the facade; runs until the facade knows the rank and
// every check the refreshes left has run.
inline void RankThePlayer(TestEngine& game, Soc& social, const std::string& board, int rank) {
  nlohmann::json players = nlohmann::json::array();
  for (int above = 1; above < rank; ++above) {
    players.push_back({{"id", "ahead" + std::to_string(above)},
                       {"name", "Ahead " + std::to_string(above)},
                       {"scores", {{board, 1000 + above}}}});
  }
  LocalService(game).Seed({{"players", players}});
  RunUntilSignedIn(game, social);
  social.ReportScore(board, 500);
  int known = 0;
  ASSERT_TRUE(RunUntil(game, [&] { return social.GetPlayerRank(board, known) && known == rank; }))
      << "the player's rank did not arrive";
  game.RunFrames(SocialSettleFrames);
}

}  // namespace whirlix::testing
