// Worker lanes in both modes: a thread of their own, and tasks run between frames as a browser
// build without threads runs them. Order, flushing, stopping, one job per lane per frame gap,
// and the games service's store worked between frames with its answers on the frame loop.

#include "engine/core/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/EventQueue.h"
#include "engine/services/GamesDatabase.h"
#include "engine/services/GamesWorker.h"

namespace engine {
namespace {

constexpr WorkerMode BothModes[] = {WorkerMode::Thread, WorkerMode::BetweenFrames};

std::string Name(WorkerMode mode) {
  return mode == WorkerMode::Thread ? "thread" : "between frames";
}

TEST(Worker, RunsJobsInOrderAndFlushWaitsForThemAll) {
  for (WorkerMode mode : BothModes) {
    Worker lane(mode);
    std::vector<int> ran;  // touched by one job at a time, read after Flush
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(lane.Post([&ran, i] { ran.push_back(i); }));
    lane.Flush();
    ASSERT_EQ(ran.size(), 50u) << Name(mode);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(ran[i], i) << Name(mode);
    EXPECT_EQ(lane.Pending(), 0u) << Name(mode);
  }
}

TEST(Worker, StopRunsWhatWasHandedOverAndRefusesTheRest) {
  for (WorkerMode mode : BothModes) {
    std::atomic<int> ran = 0;
    Worker lane(mode);
    for (int i = 0; i < 5; ++i) lane.Post([&] { ++ran; });
    lane.Stop();
    EXPECT_EQ(ran, 5) << Name(mode);
    EXPECT_FALSE(lane.Post([&] { ++ran; })) << Name(mode);
    lane.Flush();
    EXPECT_EQ(ran, 5) << Name(mode);
  }
}

TEST(Worker, BetweenFramesRunsNothingUntilAFrameEndsThenOneJobPerLane) {
  Worker first(WorkerMode::BetweenFrames), second(WorkerMode::BetweenFrames);
  std::vector<std::string> ran;
  first.Post([&] { ran.push_back("first 1"); });
  first.Post([&] { ran.push_back("first 2"); });
  second.Post([&] { ran.push_back("second 1"); });
  EXPECT_TRUE(ran.empty()) << "a job ran where it was handed over";
  RunWorkBetweenFrames();
  EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "second 1"}));
  RunWorkBetweenFrames();
  EXPECT_EQ(ran, (std::vector<std::string>{"first 1", "second 1", "first 2"}));
  EXPECT_EQ(first.Pending() + second.Pending(), 0u);
}

TEST(Worker, AJobMayHandOverMoreWorkAndAGoneLaneIsSkipped) {
  std::vector<int> ran;
  auto lane = std::make_unique<Worker>(WorkerMode::BetweenFrames);
  lane->Post([&] {
    ran.push_back(1);
    lane->Post([&] { ran.push_back(2); });
  });
  RunWorkBetweenFrames();
  RunWorkBetweenFrames();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  lane->Post([&] { ran.push_back(3); });
  lane.reset();  // stopping ran the last job
  RunWorkBetweenFrames();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(Worker, TheEnginesFramesRunTheJobsRunningOrPaused) {
  Engine engine(EngineSettings{});
  Worker lane(WorkerMode::BetweenFrames);
  int ran = 0;
  for (int i = 0; i < 3; ++i) lane.Post([&] { ++ran; });
  engine.RunFrame();
  EXPECT_EQ(ran, 1);
  engine.SetPaused(true);
  engine.RunFrame();
  EXPECT_EQ(ran, 2) << "no game time passes while paused, but handed-over work goes on";
  engine.SetPaused(false);
  engine.RunFrame();
  EXPECT_EQ(ran, 3);
}

// The games service's store without a thread: submitted work waits for the end of a frame, and
// its finish then comes through the event queue; RunNow does it all at once, in order.
TEST(Worker, GamesStoreWorksBetweenFrames) {
  EventQueue events;
  GamesWorker worker(
      events, [] { return std::make_unique<GamesDatabase>(":memory:"); },
      WorkerMode::BetweenFrames);
  std::optional<bool> added;
  worker.Submit(
      "adding a score",
      [](GamesDatabase& db) { db.AddScore("board", db.LocalPlayerId(), 42, 1000); },
      [&](bool ok) { added = ok; });
  events.Deliver(0);
  EXPECT_FALSE(added) << "the work ran before the frame ended";
  RunWorkBetweenFrames();
  EXPECT_FALSE(added) << "a finish comes through the event queue, not from the lane";
  events.Deliver(0);
  ASSERT_TRUE(added);
  EXPECT_TRUE(*added);

  // RunNow runs what was handed over before it first, then itself, before returning.
  std::vector<std::string> order;
  worker.Submit(
      "second score", [](GamesDatabase& db) { db.AddScore("board", db.LocalPlayerId(), 7, 1001); },
      [&](bool) { order.push_back("submitted"); });
  std::size_t rows = 0;
  worker.RunNow(
      "ranking", [&](GamesDatabase& db) { rows = db.Ranking("board", 0).size(); },
      [&](bool ok) { order.push_back(ok ? "ran now" : "failed"); });
  EXPECT_EQ(order, (std::vector<std::string>{"ran now"}));
  EXPECT_GE(rows, 1u);
  events.Deliver(0);
  EXPECT_EQ(order, (std::vector<std::string>{"ran now", "submitted"}));

  worker.Stop();
  std::optional<bool> late;
  worker.Submit(
      "after the end", [](GamesDatabase&) {}, [&](bool ok) { late = ok; });
  events.Deliver(0);
  ASSERT_TRUE(late);
  EXPECT_FALSE(*late);
}

}  // namespace
}  // namespace engine
