// whirlix_balance: measures how the game plays.
//
//   whirlix_balance handling     every car on an empty road: how far taps of 1, 6, 9 and 18
//                                frames move it, its steady slide, its drift after the release
//                                and how soon it stops
//   whirlix_balance runs [--drivers LIST] [--cars LIST] [--moments N | --timings LIST]
//                        [--seeds N] [--shard I/N] [--limit SECONDS] [--window WxH] [--keep DIR]
//                                plays runs of the program's game with driver bots (idle, random,
//                                novice, casual, skilled), replays each run's keys with the real
//                                program (build/whirlix --headless --script) and prints one CSV
//                                row per run with the replay's figures:
//                                driver,car,timing,seed,seconds,tickets,coins,crashed,diverged
//   whirlix_balance economy [--drivers LIST] [--minutes M] [--seeds N] [--restart SECONDS]
//                          [--shard I/N]
//                                sessions from launch with the Roadster (casual: PLAY, then
//                                RESTART a second after each results card; menu: the menu alone;
//                                mash: RESTART at once, never steering), each replayed by the
//                                program; one CSV row per session:
//                                driver,seed,minutes,runs,coins,coins a minute,minutes to each
//                                car's price in garage order (-1: not reached),replayed coins
//   whirlix_balance hands DIR     the hands behind the runs whose scripts `runs --keep DIR` left
//                                there: shortest key state and press, mean press, most changes in
//                                any second, changes a second
//   whirlix_balance economy-summary FILE
//                                those rows as a table per player: coins a minute, minutes to the
//                                first car and to every car
//   whirlix_balance autopilot [--minutes M]
//                                every car laps behind the menu for M minutes (20): did it crash?
//   whirlix_balance summary FILE  the CSV rows of FILE as a table per driver (median, 10th and 90th
//                                percentile, longest of run length and tickets; coins) with the
//                                targets, and the casual driver's table per car

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "support/CarScene.h"
#include "support/Drivers.h"
#include "support/Handling.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix::testing {
namespace {

// Every car on an empty road, through the Left key: how far taps of 1, 6, 9 and 18 frames
// (17, 100, 150 and 300 ms) move it, how far it drifts after the release and how soon it
// stops, and the steady slide of a held key and how soon it is reached.
int Handling() {
  const int taps[] = {1, 6, 9, 18};
  std::printf("%-9s", "car");
  for (int frames : taps) std::printf("  %2d fr", frames);
  std::printf("   steady (u/s) reached (s)   drift after 6/9/18   stops after 6/9/18 (s)\n");
  for (int idx = 0, count = CarScene::CarCount(); idx < count; ++idx) {
    std::printf("%-9s", CarScene::CarName(idx).c_str());
    std::vector<Tap> measured;
    for (int frames : taps) {
      measured.push_back(MeasureTap(idx, frames));
      std::printf(" %.4f", measured.back().moved);
    }
    SteadySlide slide = MeasureSteadySlide(idx);
    std::printf("   %.3f %.2f", slide.speed, slide.reachSeconds);
    std::printf("   %.4f %.4f %.4f", measured[1].drift, measured[2].drift, measured[3].drift);
    std::printf("   %.2f %.2f %.2f\n", measured[1].settleSeconds, measured[2].settleSeconds,
                measured[3].settleSeconds);
  }
  return 0;
}

// Every car laps behind the menu under the autopilot for `minutes`: prints when (if) it crashed.
int Autopilot(float minutes) {
  int crashes = 0;
  for (int idx = 0, count = CarScene::CarCount(); idx < count; ++idx) {
    CarScene scene(idx);
    const int frames = static_cast<int>(minutes * 3600);
    int frame = 0;
    float lo = 9, hi = 0;
    // Death is checked before each frame, so `frame` ends as the number of frames run, the fatal
    // one included.
    for (; frame < frames && !scene.Car().IsDead(); ++frame) {
      scene.game.RunFrames(1);
      lo = std::min(lo, scene.CarRadius());
      hi = std::max(hi, scene.CarRadius());
    }
    bool crashed = scene.Car().IsDead();
    crashes += crashed ? 1 : 0;
    std::printf("%-9s %s after %.1f s (radius %.3f to %.3f)\n", CarScene::CarName(idx).c_str(),
                crashed ? "CRASHED" : "laps on", static_cast<float>(frame) / 60.0f, lo, hi);
  }
  return crashes == 0 ? 0 : 1;
}

// Empty parts are dropped, not kept as blanks: "a,,b" gives two parts. A CSV row with an empty
// cell therefore comes out short, and Summary passes over it.
std::vector<std::string> Split(const std::string& text, char separator = ',') {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<int> Cars(const std::string& list) {
  std::vector<int> cars;
  for (const std::string& car : Split(list)) {
    if (car == "all") {
      for (int i = 0; i < CarScene::CarCount(); ++i) cars.push_back(i);
    } else {
      cars.push_back(std::stoi(car));
    }
  }
  return cars;
}

std::pair<int, int> WindowSize(const std::string& text) {
  auto x = text.find('x');
  if (x == std::string::npos) throw std::invalid_argument("--window: expected WIDTHxHEIGHT, got \"" + text + "\"");
  return {std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
}

// The PLAY moments: `count` frames spread over one lap of the autopilot behind the menu (7.2 s
// at 50 degrees per second), from three seconds after launch, when the menu is up.
std::vector<long long> PlayMoments(int count) {
  constexpr long long First = 180, Lap = 432;
  std::vector<long long> frames;
  for (int k = 0; k < count; ++k) frames.push_back(First + k * Lap / count);
  return frames;
}

// One CSV row per run, played in process and replayed by the program:
// driver,car,timing,seed,seconds,tickets,coins,crashed,diverged (the replay's figures).
int Runs(const std::map<std::string, std::string>& options) {
  auto option = [&](const std::string& key, const std::string& fallback) {
    auto found = options.find(key);
    return found == options.end() ? fallback : found->second;
  };
  std::vector<std::string> drivers = Split(option("drivers", "idle,random,novice,casual,skilled"));
  std::vector<int> cars = Cars(option("cars", "all"));
  std::vector<long long> timings;
  if (options.contains("timings")) {
    for (const std::string& timing : Split(options.at("timings"))) timings.push_back(std::stoll(timing));
  } else {
    timings = PlayMoments(std::stoi(option("moments", "20")));
  }
  const int seeds = std::stoi(option("seeds", "2"));
  const float limit = std::stof(option("limit", "900"));
  const auto [width, height] = WindowSize(option("window", "1280x720"));
  auto shard = Split(option("shard", "0/1"), '/');
  const int shardIdx = std::stoi(shard.at(0)), shardCount = std::stoi(shard.at(1));
  const bool keep = options.contains("keep");  // --keep DIR: leaves each run's script there
  TempDir work;
  std::map<int, std::filesystem::path> profiles;
  int job = 0;
  for (const std::string& driverName : drivers) {
    for (int car : cars) {
      for (long long timing : timings) {
        for (int seed = 0; seed < seeds; ++seed, ++job) {
          if (job % shardCount != shardIdx) continue;
          if (!profiles.contains(car)) {
            profiles[car] = work.Path() / ("profile-" + std::to_string(car));
            WriteProfile(profiles[car], car, width, height);
          }
          RunPlan plan{car, timing, limit, width, height};
          auto driver = MakeDriver(driverName, static_cast<unsigned>(seed * 7919 + timing * 31 + car), width, height);
          const std::filesystem::path runDir = work.Path() / "run";
          PlayedRun played = PlayProgramRun(plan, *driver, profiles[car], runDir);
          RunResult replayed = ReplayRun(plan, played, profiles[car], runDir);
          const bool diverged = replayed.crashed != played.result.crashed ||
                                replayed.endFrame != played.result.endFrame ||
                                replayed.tickets != played.result.tickets || replayed.coins != played.result.coins;
          if (keep) {
            std::filesystem::create_directories(options.at("keep"));
            WriteFile(std::filesystem::path(options.at("keep")) /
                          (driverName + "-" + std::to_string(car) + "-" + std::to_string(timing) + "-" +
                           std::to_string(seed) + ".txt"),
                      played.script);
          }
          if (diverged) {
            std::fprintf(stderr, "diverged: %s car %d frame %lld seed %d: in process %s at %lld, %d tickets, %d coins; "
                         "replay %s at %lld, %d tickets, %d coins\n", driverName.c_str(), car, timing, seed,
                         played.result.crashed ? "crash" : "no crash", played.result.endFrame, played.result.tickets,
                         played.result.coins, replayed.crashed ? "crash" : "no crash", replayed.endFrame,
                         replayed.tickets, replayed.coins);
          }
          std::printf("%s,%s,%lld,%d,%.3f,%d,%d,%d,%d\n", driverName.c_str(), CarScene::CarName(car).c_str(),
                      timing, seed, replayed.seconds, replayed.tickets, replayed.coins, replayed.crashed ? 1 : 0,
                      diverged ? 1 : 0);
          std::fflush(stdout);
        }
      }
    }
  }
  return 0;
}

// The prices of the cars for coins, in the garage's order: the `coins` of each car's purchase
// control (templates/Garage/Buy<Car>.json); cars without one are free or come by invitation.
std::vector<int> CarPrices() {
  std::vector<int> prices;
  for (int idx = 0; idx < CarScene::CarCount(); ++idx) {
    for (const std::filesystem::path& root : engine::Resources::DefaultRoots()) {
      std::ifstream in(root / "templates" / "Garage" / ("Buy" + CarScene::CarName(idx) + ".json"));
      if (!in) continue;
      prices.push_back(nlohmann::json::parse(in)["components"][0]["coins"].get<int>());
      break;
    }
  }
  return prices;
}

// Sessions from launch: how soon the coins buy each car, one after the other, in garage order.
int Economy(const std::map<std::string, std::string>& options) {
  auto option = [&](const std::string& key, const std::string& fallback) {
    auto found = options.find(key);
    return found == options.end() ? fallback : found->second;
  };
  const std::vector<std::string> drivers = Split(option("drivers", "casual,menu,mash"));
  const float minutes = std::stof(option("minutes", "120"));
  const int seeds = std::stoi(option("seeds", "1"));
  const float restart = std::stof(option("restart", "1"));
  auto shard = Split(option("shard", "0/1"), '/');
  const int shardIdx = std::stoi(shard.at(0)), shardCount = std::stoi(shard.at(1));
  const std::vector<int> prices = CarPrices();
  TempDir work;
  const std::filesystem::path profile = work.Path() / "profile";
  WriteProfile(profile, 0, 1280, 720);
  int job = 0;
  for (const std::string& driver : drivers) {
    for (int seed = 0; seed < seeds; ++seed, ++job) {
      if (job % shardCount != shardIdx) continue;
      SessionPlan plan;
      plan.driver = driver;
      plan.minutes = minutes;
      plan.restartSeconds = restart;
      plan.seed = static_cast<unsigned>(seed + 1);
      SessionResult played = PlaySession(plan, profile, work.Path() / "run");
      const int replayed = ReplaySessionCoins(plan, played, profile, work.Path() / "run");
      const int gained = played.endCoins - played.startCoins;
      std::printf("%s,%d,%.0f,%d,%d,%.2f", driver.c_str(), seed, minutes, played.runs, gained,
                  static_cast<float>(gained) / minutes);
      int needed = 0;  // the balance buys a car once it reaches the price
      for (int price : prices) {
        needed += price;
        float reached = -1;
        for (auto [at, balance] : played.coins) {
          if (balance >= needed) {
            reached = at;
            break;
          }
        }
        std::printf(",%.1f", reached);
      }
      std::printf(",%d", replayed - played.startCoins);
      if (std::getenv("WHIRLIX_ECONOMY_TIMELINE")) {
        for (auto [at, balance] : played.coins) std::printf(" %.1f:%d", at, balance);
      }
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

// Interpolates between the two nearest ranks, for p from 0 to 1. With 10, 20, 30, 40 and p 0.9,
// `at` is 2.7 and the result 30 + 10 * 0.7 = 37. The values are passed by copy because they are
// sorted here.
float Percentile(std::vector<float> values, float p) {
  std::sort(values.begin(), values.end());
  // Has to come before size() - 1, which would wrap round for an empty list.
  if (values.empty()) return 0;
  float at = p * static_cast<float>(values.size() - 1);
  std::size_t below = static_cast<std::size_t>(std::floor(at));
  std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<float>(below));
}

struct Rows {
  std::vector<float> seconds, tickets, coins;
  int unfinished = 0, diverged = 0;
};

// The run-length target of each driver, in seconds of median (0: none).
struct Target {
  const char* driver;
  float lo, hi;
};
constexpr Target Targets[] = {{"idle", 3, 6}, {"random", 0, 10}, {"novice", 10, 25},
                              {"casual", 25, 60}, {"skilled", 60, 180}};

void PrintTable(const std::vector<std::string>& order, std::map<std::string, Rows>& rows,
                const char* first) {
  std::printf("| %s | runs | seconds: median | p10 | p90 | longest | tickets: median | p10 | p90 | most | coins: median | not ended | diverged | target (median s) |\n", first);
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& name : order) {
    const Rows& r = rows[name];
    std::string target = "";
    for (const Target& t : Targets) {
      if (name != t.driver) continue;
      float median = Percentile(r.seconds, 0.5f);
      bool met = median >= t.lo && median <= t.hi;
      char text[64];
      std::snprintf(text, sizeof text, "%g-%g: %s", t.lo, t.hi, met ? "met" : "missed");
      target = text;
    }
    std::printf("| %s | %zu | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f | %.0f | %.0f | %d | %d | %s |\n",
                name.c_str(), r.seconds.size(), Percentile(r.seconds, 0.5f), Percentile(r.seconds, 0.1f),
                Percentile(r.seconds, 0.9f), Percentile(r.seconds, 1), Percentile(r.tickets, 0.5f),
                Percentile(r.tickets, 0.1f), Percentile(r.tickets, 0.9f), Percentile(r.tickets, 1),
                Percentile(r.coins, 0.5f), r.unfinished, r.diverged, target.c_str());
  }
}

int Summary(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "whirlix_balance: cannot read %s\n", file.c_str());
    return 1;
  }
  std::vector<std::string> order, carOrder;
  std::map<std::string, Rows> byDriver, casualByCar;
  for (std::string line; std::getline(in, line);) {
    auto cells = Split(line);
    if (cells.size() != 9) continue;
    auto add = [&](std::map<std::string, Rows>& table, std::vector<std::string>& names, const std::string& key) {
      if (!table.contains(key)) names.push_back(key);
      Rows& rows = table[key];
      rows.seconds.push_back(std::stof(cells[4]));
      rows.tickets.push_back(std::stof(cells[5]));
      rows.coins.push_back(std::stof(cells[6]));
      if (cells[7] != "1") ++rows.unfinished;
      if (cells[8] == "1") ++rows.diverged;
    };
    add(byDriver, order, cells[0]);
    if (cells[0] == "casual") add(casualByCar, carOrder, cells[1]);
  }
  PrintTable(order, byDriver, "driver");
  // The other targets: every idle run ends, no run reaches the limit, and each step of skill
  // plays longer and wins more tickets than the one below.
  int unfinished = 0, diverged = 0;
  for (auto& [name, rows] : byDriver) unfinished += rows.unfinished, diverged += rows.diverged;
  std::printf("\n");
  if (byDriver.contains("idle")) {
    std::printf("- every idle run ends: %s\n", byDriver["idle"].unfinished == 0 ? "met" : "missed");
  }
  std::printf("- no run reaches the limit: %s (%d not ended)\n", unfinished == 0 ? "met" : "missed", unfinished);
  std::printf("- replays that diverged from the run played: %d (target 0: %s)\n", diverged, diverged == 0 ? "met" : "missed");
  // The steps of skill; random presses are none, so random is set beside the car left alone.
  const char* steps[] = {"idle", "novice", "casual", "skilled"};
  bool longer = true, more = true;
  for (std::size_t i = 1; i < std::size(steps); ++i) {
    if (!byDriver.contains(steps[i - 1]) || !byDriver.contains(steps[i])) continue;
    longer = longer && Percentile(byDriver[steps[i]].seconds, 0.5f) > Percentile(byDriver[steps[i - 1]].seconds, 0.5f);
    more = more && Percentile(byDriver[steps[i]].tickets, 0.5f) > Percentile(byDriver[steps[i - 1]].tickets, 0.5f);
  }
  std::printf("- longer runs at every step of skill, idle to skilled (medians): %s\n", longer ? "met" : "missed");
  std::printf("- more tickets at every step of skill, idle to skilled (medians): %s\n", more ? "met" : "missed");
  if (byDriver.contains("idle") && byDriver.contains("random")) {
    std::printf("- random presses against none (medians): %.1f s against %.1f s, %.0f tickets against %.0f\n",
                Percentile(byDriver["random"].seconds, 0.5f), Percentile(byDriver["idle"].seconds, 0.5f),
                Percentile(byDriver["random"].tickets, 0.5f), Percentile(byDriver["idle"].tickets, 0.5f));
  }
  if (!carOrder.empty()) {
    std::printf("\nThe casual driver, per car:\n\n");
    PrintTable(carOrder, casualByCar, "car");
  }
  return 0;
}

// The hands behind the runs, read from the scripts `runs --keep DIR` left (DRIVER-CAR-...txt):
// per driver the shortest key state and press, the mean press, the most changes in any second
// and the changes a second over all the runs' time from PLAY to the end.
int Hands(const std::string& folder) {
  struct Totals {
    int runs = 0, shortestState = 1 << 30, shortestPress = 1 << 30, presses = 0, pressFrames = 0, most = 0;
    long long changes = 0, span = 0;
  };
  std::vector<std::string> order;
  std::map<std::string, Totals> byDriver;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const std::filesystem::path& file : files) {
    const std::string name = file.stem().string();
    const std::string driver = name.substr(0, name.find('-'));
    if (!byDriver.contains(driver)) order.push_back(driver);
    Totals& t = byDriver[driver];
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    KeyTiming keys = MeasureKeys(text.str());
    ++t.runs;
    t.shortestState = std::min(t.shortestState, keys.shortestState);
    t.shortestPress = std::min(t.shortestPress, keys.shortestPress);
    t.presses += keys.presses;
    t.pressFrames += keys.pressFrames;
    t.most = std::max(t.most, keys.mostChangesInASecond);
    t.changes += keys.changes;
    t.span += keys.span;
  }
  // The drivers from the least skilled up, then any other (a probe) by name.
  const std::vector<std::string> rank = {"idle", "random", "novice", "casual", "skilled"};
  auto place = [&](const std::string& d) { return std::find(rank.begin(), rank.end(), d) - rank.begin(); };
  std::stable_sort(order.begin(), order.end(),
                   [&](const std::string& a, const std::string& b) { return place(a) < place(b); });
  auto ms = [](int frames) {
    return frames == 1 << 30 ? std::string("-") : std::to_string(static_cast<int>(std::lround(frames * 1000.0 / 60)));
  };
  std::printf("| driver | runs | shortest key state (ms) | shortest press (ms) | mean press (ms) | most changes in any 1 s | changes a second, mean over the runs |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (const std::string& driver : order) {
    const Totals& t = byDriver[driver];
    std::printf("| %s | %d | %s | %s | %s | %d | %.2f |\n", driver.c_str(), t.runs, ms(t.shortestState).c_str(),
                ms(t.shortestPress).c_str(), t.presses ? ms(t.pressFrames / t.presses).c_str() : "-", t.most,
                t.span ? static_cast<double>(t.changes) * 60 / static_cast<double>(t.span) : 0.0);
  }
  return 0;
}

// The economy rows of FILE (from `economy`) as a table per driver: coins a minute, and how soon
// the first car and every car are bought, with the sessions' spread.
int EconomySummary(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "whirlix_balance: cannot read %s\n", file.c_str());
    return 1;
  }
  struct Sessions {
    std::vector<float> runs, perMinute, first, every;
    int unreached = 0, diverged = 0;
    float minutes = 0;
  };
  std::vector<std::string> order;
  std::map<std::string, Sessions> byDriver;
  for (std::string line; std::getline(in, line);) {
    auto cells = Split(line);
    if (cells.size() < 8) continue;
    if (!byDriver.contains(cells[0])) order.push_back(cells[0]);
    Sessions& s = byDriver[cells[0]];
    s.minutes = std::stof(cells[2]);
    s.runs.push_back(std::stof(cells[3]));
    s.perMinute.push_back(std::stof(cells[5]));
    const float first = std::stof(cells[6]), every = std::stof(cells[cells.size() - 2]);
    if (first >= 0) s.first.push_back(first);
    if (every >= 0) s.every.push_back(every);
    else ++s.unreached;
    if (cells[4] != cells.back()) ++s.diverged;
  }
  auto spread = [](const std::vector<float>& v) {
    char text[64];
    if (v.empty()) return std::string("-");
    std::snprintf(text, sizeof text, "%.1f (%.1f-%.1f)", Percentile(v, 0.5f), Percentile(v, 0), Percentile(v, 1));
    return std::string(text);
  };
  std::printf("| player | sessions | minutes | runs a session | coins a minute | first car (min) | every car (min) | every car not reached | replays that differ |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& name : order) {
    Sessions& s = byDriver[name];
    std::printf("| %s | %zu | %.0f | %.0f | %.2f | %s | %s | %d | %d |\n", name.c_str(), s.runs.size(), s.minutes,
                Percentile(s.runs, 0.5f), Percentile(s.perMinute, 0.5f), spread(s.first).c_str(),
                spread(s.every).c_str(), s.unreached, s.diverged);
  }
  return 0;
}

}  // namespace
}  // namespace whirlix::testing

int main(int argc, char** argv) {
  std::string command = argc > 1 ? argv[1] : "";
  std::map<std::string, std::string> options;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string key = argv[i];
    if (key.rfind("--", 0) == 0) options[key.substr(2)] = argv[i + 1];
  }
  try {
    if (command == "handling") return whirlix::testing::Handling();
    if (command == "runs") return whirlix::testing::Runs(options);
    if (command == "economy") return whirlix::testing::Economy(options);
    if (command == "hands" && argc > 2) return whirlix::testing::Hands(argv[2]);
    if (command == "economy-summary" && argc > 2) return whirlix::testing::EconomySummary(argv[2]);
    if (command == "autopilot") {
      return whirlix::testing::Autopilot(std::stof(options.contains("minutes") ? options["minutes"] : "20"));
    }
    if (command == "summary" && argc > 2) return whirlix::testing::Summary(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "whirlix_balance: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: whirlix_balance handling | runs [options] | summary FILE | economy [options] | "
                       "economy-summary FILE | autopilot [--minutes M]\n");
  return 2;
}
