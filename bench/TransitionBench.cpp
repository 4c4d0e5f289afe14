// The frames around the screens' changes: PLAY, the crash, RESTART and MENU, cycled over and
// over in the headless game (adverts off, so no interstitial waits on the way back). Every
// frame of the cycle is timed; the counters give the median, 90th and 99th percentile frame in
// milliseconds, and the same for the 20 frames after each tap and after the crash, where the
// HUD's controls animate in and out. docs/performance.md keeps the figures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "game/app/Global.h"
#include "game/driving/Player.h"
#include "support/TestEngine.h"

#include "BenchGame.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void ScreenChangeFrames(benchmark::State& state) {
  whirlix::testing::TestEngine game({}, {{"ads.enabled", "false"}, {"social.delay_ms", "0"}});
  if (!whirlix::bench::SettleInMainMenu(game)) {
    state.SkipWithError("the main menu did not load");
    return;
  }
  // The sign-in and the first board arrive within the next second: settle past them.
  game.RunFrames(120);
  std::vector<double> all, changing;
  auto frame = [&](bool afterChange) {
    auto start = Clock::now();
    game.engine.RunFrame();
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    all.push_back(ms);
    if (afterChange) changing.push_back(ms);
  };
  auto tapThenFrames = [&](const char* path) {
    if (engine::GameObject* control = game.engine.World().Find(path)) game.engine.QueueTap(*control);
    for (int i = 0; i < 20; ++i) frame(true);
  };
  auto car = [&]() { return game.Get("/Global").RequireComponent<whirlix::Global>().Player(); };
  auto runUntilCrash = [&]() {
    for (int i = 0; i < 1200 && car() && !car()->IsDead(); ++i) frame(false);
    for (int i = 0; i < 20; ++i) frame(true);
  };
  for (auto _ : state) {
    tapThenFrames("/Ui/Menu/Play");
    runUntilCrash();
    for (int i = 0; i < 60; ++i) frame(false);  // the results settle
    tapThenFrames("/Ui/Results/Restart");
    runUntilCrash();
    for (int i = 0; i < 60; ++i) frame(false);
    tapThenFrames("/Ui/Results/Menu");
    for (int i = 0; i < 60; ++i) frame(false);
  }
  state.counters["frames"] = static_cast<double>(all.size());
  state.counters["p50_ms"] = Percentile(all, 0.5);
  state.counters["p90_ms"] = Percentile(all, 0.9);
  state.counters["p99_ms"] = Percentile(all, 0.99);
  state.counters["change_p50_ms"] = Percentile(changing, 0.5);
  state.counters["change_p90_ms"] = Percentile(changing, 0.9);
  state.counters["change_p99_ms"] = Percentile(changing, 0.99);
}

BENCHMARK(ScreenChangeFrames)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
