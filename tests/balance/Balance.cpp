// whirlix_balance: measures how the game plays.
//
//   whirlix_balance handling     every car on an empty road: how far taps of 1, 6, 9 and 18
//                                frames move it, its steady slide, its drift after the release
//                                and how soon it stops
//   whirlix_balance runs [--drivers LIST] [--cars LIST] [--timings LIST] [--seeds N]
//                        [--shard I/N] [--limit SECONDS]
//                                plays runs from the main menu with driver bots and prints one
//                                CSV row per run: driver,car,timing,seed,seconds,tickets,coins,crashed
//   whirlix_balance autopilot [--minutes M]
//                                every car laps behind the menu for M minutes (20): did it crash?
//   whirlix_balance summary FILE  the CSV rows of FILE as a table per driver: median, 10th and 90th
//                                percentile of run length and tickets

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "support/CarScene.h"
#include "support/Drivers.h"
#include "support/Handling.h"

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

std::vector<std::string> Split(const std::string& text, char separator = ',') {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// "idle", "random", "reactive-250" (the reaction in milliseconds).
std::unique_ptr<Driver> MakeDriver(const std::string& name, unsigned seed) {
  if (name == "idle") return std::make_unique<IdleDriver>();
  if (name == "random") return std::make_unique<RandomDriver>(seed);
  if (name.rfind("reactive-", 0) == 0) {
    return std::make_unique<ReactiveDriver>(std::stof(name.substr(9)) / 1000.0f);
  }
  throw std::invalid_argument("unknown driver \"" + name + "\" (idle, random, reactive-MS)");
}

int Runs(const std::map<std::string, std::string>& options) {
  auto option = [&](const std::string& key, const std::string& fallback) {
    auto found = options.find(key);
    return found == options.end() ? fallback : found->second;
  };
  std::vector<std::string> drivers = Split(option("drivers", "idle,random,reactive-400,reactive-250,reactive-150"));
  std::vector<int> cars;
  for (const std::string& car : Split(option("cars", "all"))) {
    if (car == "all") {
      for (int i = 0; i < CarScene::CarCount(); ++i) cars.push_back(i);
    } else {
      cars.push_back(std::stoi(car));
    }
  }
  std::vector<int> timings;
  for (const std::string& timing : Split(option("timings", "90,137,181,229,283"))) timings.push_back(std::stoi(timing));
  const int seeds = std::stoi(option("seeds", "2"));
  const float limit = std::stof(option("limit", "900"));
  auto shard = Split(option("shard", "0/1"), '/');
  const int shardIdx = std::stoi(shard.at(0)), shardCount = std::stoi(shard.at(1));
  int job = 0;
  for (const std::string& driverName : drivers) {
    for (int car : cars) {
      for (int timing : timings) {
        for (int seed = 0; seed < seeds; ++seed, ++job) {
          if (job % shardCount != shardIdx) continue;
          CarScene scene(car);
          auto driver = MakeDriver(driverName, static_cast<unsigned>(seed * 7919 + timing * 31 + car));
          RunResult run = PlayRun(scene, *driver, timing, limit);
          std::printf("%s,%s,%d,%d,%.3f,%d,%d,%d\n", driverName.c_str(), CarScene::CarName(car).c_str(),
                      timing, seed, run.seconds, run.tickets, run.coins, run.crashed ? 1 : 0);
          std::fflush(stdout);
        }
      }
    }
  }
  return 0;
}

float Percentile(std::vector<float> values, float p) {
  std::sort(values.begin(), values.end());
  if (values.empty()) return 0;
  float at = p * static_cast<float>(values.size() - 1);
  std::size_t below = static_cast<std::size_t>(std::floor(at));
  std::size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (values[above] - values[below]) * (at - static_cast<float>(below));
}

int Summary(const std::string& file) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "whirlix_balance: cannot read %s\n", file.c_str());
    return 1;
  }
  struct Rows {
    std::vector<float> seconds, tickets, coins;
    int unfinished = 0;
  };
  std::vector<std::string> order;
  std::map<std::string, Rows> byDriver;
  for (std::string line; std::getline(in, line);) {
    auto cells = Split(line);
    if (cells.size() != 8) continue;
    if (!byDriver.contains(cells[0])) order.push_back(cells[0]);
    Rows& rows = byDriver[cells[0]];
    rows.seconds.push_back(std::stof(cells[4]));
    rows.tickets.push_back(std::stof(cells[5]));
    rows.coins.push_back(std::stof(cells[6]));
    if (cells[7] != "1") ++rows.unfinished;
  }
  std::printf("| driver | runs | seconds: median | p10 | p90 | longest | tickets: median | p10 | p90 | coins: median | not ended |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const std::string& name : order) {
    const Rows& rows = byDriver[name];
    std::printf("| %s | %zu | %.1f | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f | %.0f | %d |\n", name.c_str(),
                rows.seconds.size(), Percentile(rows.seconds, 0.5f), Percentile(rows.seconds, 0.1f),
                Percentile(rows.seconds, 0.9f), Percentile(rows.seconds, 1), Percentile(rows.tickets, 0.5f),
                Percentile(rows.tickets, 0.1f), Percentile(rows.tickets, 0.9f), Percentile(rows.coins, 0.5f),
                rows.unfinished);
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
    if (command == "autopilot") {
      return whirlix::testing::Autopilot(std::stof(options.contains("minutes") ? options["minutes"] : "20"));
    }
    if (command == "summary" && argc > 2) return whirlix::testing::Summary(argv[2]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "whirlix_balance: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr, "usage: whirlix_balance handling | runs [options] | summary FILE\n");
  return 2;
}
