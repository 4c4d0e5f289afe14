// The balance table's driver bots: their hands keep a player's limits, as their own scripts
// show, and a run they play in process is the run the real program replays from the script.

#include <gtest/gtest.h>

#include <cmath>

#include "support/Drivers.h"
#include "support/TestEngine.h"

namespace whirlix::testing {
namespace {

constexpr int Width = 1280, Height = 720;

// Each human driver plays runs from PLAY moments spread over the menu's lap until it has
// driven 20 s in all; every script it wrote holds no key state shorter than its press time and
// no more key changes in any second than its fingers allow.
TEST(Drivers, KeepTheirHumanLimitsInTheScriptsTheyWrite) {
  TempDir work;
  WriteProfile(work.Path() / "profile", 0, Width, Height);
  for (const HumanLimits& limits : {Novice, Casual, Skilled}) {
    SCOPED_TRACE(limits.name);
    const int minHold = static_cast<int>(std::ceil(limits.minHoldSeconds * 60 - 1e-3));
    float driven = 0;
    int changes = 0;
    for (long long moment = 180; driven < 20 && moment < 180 + 20 * 432; moment += 97) {
      HumanDriver driver(limits, static_cast<unsigned>(moment), Width, Height);
      PlayedRun run = PlayProgramRun({0, moment, 30, Width, Height}, driver, work.Path() / "profile",
                                     work.Path() / "run");
      driven += run.result.seconds;
      KeyTiming keys = MeasureKeys(run.script);
      changes += keys.changes;
      EXPECT_GE(keys.shortestState, minHold) << "from frame " << moment << "\n" << run.script;
      EXPECT_LE(keys.mostChangesInASecond, limits.changesPerSecond) << "from frame " << moment << "\n"
                                                                     << run.script;
    }
    EXPECT_GE(driven, 20) << "too few moments to drive 20 s";
    EXPECT_GT(changes, 10) << "the driver hardly touched the keys: the limits were not put to the test";
  }
}

// The figures of the balance table are the program's: a run played in process and the same
// script replayed by build/whirlix end on the same frame with the same tickets and coins.
TEST(Drivers, ARunPlayedInProcessIsTheRunTheProgramReplays) {
  TempDir work;
  for (int car : {0, 3}) {
    WriteProfile(work.Path() / ("profile-" + std::to_string(car)), car, Width, Height);
    for (const char* name : {"idle", "random", "casual", "skilled"}) {
      SCOPED_TRACE(std::string(name) + " with car " + std::to_string(car));
      auto driver = MakeDriver(name, 5, Width, Height);
      RunPlan plan{car, 251, 300, Width, Height};
      PlayedRun played = PlayProgramRun(plan, *driver, work.Path() / ("profile-" + std::to_string(car)),
                                        work.Path() / "run");
      RunResult replayed = ReplayRun(plan, played, work.Path() / ("profile-" + std::to_string(car)),
                                     work.Path() / "run");
      EXPECT_TRUE(played.result.crashed);
      EXPECT_EQ(replayed.crashed, played.result.crashed) << played.script;
      EXPECT_EQ(replayed.endFrame, played.result.endFrame) << played.script;
      EXPECT_EQ(replayed.tickets, played.result.tickets) << played.script;
      EXPECT_EQ(replayed.coins, played.result.coins) << played.script;
    }
  }
}

// The economy's figures are the program's too: a session of runs, each after a RESTART, played
// in process and replayed by build/whirlix from its one script, ends with the same coins.
TEST(Drivers, ASessionOfRestartsIsTheSessionTheProgramReplays) {
  TempDir work;
  WriteProfile(work.Path() / "profile", 0, Width, Height);
  SessionPlan plan;
  plan.minutes = 2;
  SessionResult played = PlaySession(plan, work.Path() / "profile", work.Path() / "run");
  EXPECT_GE(played.runs, 3) << "RESTART was tapped after each crash";
  EXPECT_GT(played.endCoins, played.startCoins) << "a casual driver takes the doorways' coins";
  EXPECT_EQ(ReplaySessionCoins(plan, played, work.Path() / "profile", work.Path() / "run"), played.endCoins)
      << played.script;
}

}  // namespace
}  // namespace whirlix::testing
