// What a leaderboard costs the local games service's store with 100,000 players on the board:
// the page of ten rows around a player with their standing and the player count (what a score
// load asks for), the standing alone, the whole ranking read in order from the index, and the
// ranking over a day, worked out from that day's scores (what every load cost before rankings
// came from the index). docs/performance.md keeps the figures.
//
// The store is the real one, on a file in the temporary folder, made once for every benchmark:
// each player has one score, and scores repeat, so there are ties.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/services/GamesDatabase.h"
#include "support/TestEngine.h"

namespace {

constexpr const char* Board = "CgkIwhirlix0EAIQAQ";
constexpr int Players = 100'000;
constexpr std::int64_t Now = 1'700'000'000;

std::string PlayerId(int i) {
  return "p" + std::to_string(i);
}

struct Store {
  Store() : db(folder.Path() / "games.db") {
    db.Begin();
    for (int i = 0; i < Players; ++i) {
      db.PutPlayer(PlayerId(i), "Player " + std::to_string(i));
      db.AddScore(Board, PlayerId(i), (std::int64_t{i} * 7919) % 50'000, Now);
    }
    db.Commit();
  }
  whirlix::testing::TempDir folder;
  engine::GamesDatabase db;
};

engine::GamesDatabase& Database() {
  static Store store;
  return store.db;
}

// A page of ten around a player halfway down, as LocalGamesService::LoadScores reads it.
void BM_GamesPageAroundPlayer(benchmark::State& state) {
  const std::int64_t since = 0;
  engine::GamesDatabase& db = Database();
  const std::string player = PlayerId(Players / 2 + 1);
  for (auto _ : state) {
    auto own = db.StandingOf(Board, player, since);
    std::int64_t count = db.PlayerCount(Board, since);
    std::int64_t first = std::max<std::int64_t>(0, std::min(own->place - 5, count - 10));
    auto rows = db.RankingRows(Board, since, first, 10);
    benchmark::DoNotOptimize(rows.data());
  }
}
BENCHMARK(BM_GamesPageAroundPlayer)->Unit(benchmark::kMillisecond);

// Over a span the service works the ranking out once per load from the span's scores; this is
// also the query every load made before, over all time.
void BM_GamesRankingOverADay(benchmark::State& state) {
  engine::GamesDatabase& db = Database();
  for (auto _ : state) benchmark::DoNotOptimize(db.Ranking(Board, Now - 24 * 60 * 60).size());
}
BENCHMARK(BM_GamesRankingOverADay)->Unit(benchmark::kMillisecond);

void BM_GamesStanding(benchmark::State& state) {
  engine::GamesDatabase& db = Database();
  const std::string player = PlayerId(Players / 2 + 1);
  for (auto _ : state) benchmark::DoNotOptimize(db.StandingOf(Board, player, 0));
}
BENCHMARK(BM_GamesStanding)->Unit(benchmark::kMillisecond);

void BM_GamesWholeRanking(benchmark::State& state) {
  engine::GamesDatabase& db = Database();
  for (auto _ : state) benchmark::DoNotOptimize(db.Ranking(Board, 0).size());
}
BENCHMARK(BM_GamesWholeRanking)->Unit(benchmark::kMillisecond);

}  // namespace
