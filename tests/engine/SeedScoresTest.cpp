// Seed scores at the edges of the 64-bit range: a whole number that fits is kept exactly, one
// past either end is refused with the seed's usual message instead of wrapping round.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/services/GamesDatabase.h"
#include "engine/services/LocalGamesService.h"
#include "support/TestEngine.h"

namespace {

constexpr const char* Board = "CgkIwhirlix0EAIQAQ";

bool LogHas(const std::string& part) {
  auto lines = engine::Log::Recent(engine::Log::Capacity);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(SeedScores, WholeNumbersOutsideSixtyFourBitsAreRefused) {
  struct Case {
    const char* score;                  // as written in the seed file
    std::optional<std::int64_t> kept;  // none: the player is skipped
  } cases[] = {
      {"9223372036854775807", 9223372036854775807LL},
      {"-9223372036854775808", -9223372036854775807LL - 1},
      {"0", 0},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551615", std::nullopt},  // read as -1 if it wrapped
      {"18446744073709551616", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"100000000000000000000000000000", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    whirlix::testing::TestEngine game({}, {{"social.delay_ms", "0"}});
    engine::LocalGamesService& local = engine::LocalGamesService::Of(game.engine);
    engine::Log::Clear();
    local.Seed(nlohmann::json::parse(std::string(R"({"players": [{"id": "ann", "name": "Ann", )") +
                                     R"("scores": {")" + Board + R"(": )" + c.score + "}}]}"));
    auto ranking = local.Database().Ranking(Board, 0);
    if (c.kept) {
      ASSERT_EQ(ranking.size(), 1u);
      EXPECT_EQ(ranking[0].value, *c.kept);
    } else {
      EXPECT_TRUE(ranking.empty());
      EXPECT_TRUE(LogHas("players[0]: \"scores\" must map leaderboard ids to whole numbers"));
    }
  }
}

}  // namespace
