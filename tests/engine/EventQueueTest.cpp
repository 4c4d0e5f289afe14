// Outside events: posted from any thread, run by the frame loop at a frame's delivery step.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixtures.h"

namespace whirlix::enginetest {
namespace {

using Lines = std::vector<std::string>;

TEST(EventQueueTest, EventsFromAnotherThreadRunOnTheFrameLoopInTheOrderPosted) {
  Harness h("engine-tasks");
  h.engine.LoadSceneNow("Host");
  AddRecorder(h.At("/Host"), "Host");
  h.RunFrames(1);
  TakeJournal();
  const std::thread::id loopThread = std::this_thread::get_id();

  // Posted while no frame runs: nothing runs inside Post, all of it at the next delivery step.
  std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      h.engine.Events().Post([i] { Note("Event" + std::to_string(i)); });
    }
  }).join();
  EXPECT_TRUE(Journal().empty());
  h.RunFrames(1);
  EXPECT_EQ(TakeJournal(), (Lines{"Event0", "Event1", "Event2", "Host.Update"}));

  // Posted while frames run.
  constexpr int Count = 5000;
  std::vector<int> delivered;
  std::atomic<int> offLoop = 0;
  std::atomic<bool> allPosted = false;
  std::thread poster([&] {
    for (int i = 0; i < Count; ++i) {
      h.engine.Events().Post([&, i] {
        if (std::this_thread::get_id() != loopThread) ++offLoop;
        delivered.push_back(i);
      });
    }
    allPosted = true;
  });
  while (!allPosted) h.engine.RunFrame();
  poster.join();
  h.RunFrames(1);
  EXPECT_EQ(offLoop, 0);
  ASSERT_EQ(delivered.size(), static_cast<std::size_t>(Count));
  for (int i = 0; i < Count; ++i) ASSERT_EQ(delivered[i], i) << "delivery " << i;
}

TEST(EventQueueTest, ADelayIsGameTimeFromTheFrameThatPostedIt) {
  struct Case {
    const char* label;
    double delay;
    bool fromUpdate;  // posted during Update rather than during the delivery step
    long long frame;  // delivered at the delivery step of this frame
  };
  // Posted in frame 10, which starts at 10/60 s; frame k starts at k/60 s.
  const Case cases[] = {
      {"now", 0, false, 11},        {"soon", 0.1, false, 16},   {"sooner", 0.05, false, 13},
      {"tiny", 0.001, false, 11},   {"updateNow", 0, true, 11}, {"updateSoon", 0.1, true, 16},
      {"alsoSoon", 0.1, false, 16}, {"late", 0.5, true, 40},
  };
  Harness h("engine-tasks");
  h.engine.LoadSceneNow("Host");
  auto post = [&](bool fromUpdate) {
    for (const Case& c : cases) {
      if (c.fromUpdate != fromUpdate) continue;
      h.engine.Events().Post(
          [&h, &c] {
            Note(std::string(c.label) + "@" + std::to_string(h.engine.Time().FrameCount()));
          },
          c.delay);
    }
  };
  AddRecorder(h.At("/Host"), "Host", [&](TestRecorder& r) {
    r.onUpdate = [&](TestRecorder& self) {
      if (self.Engine().Time().FrameCount() == 10) post(true);
    };
  });
  h.RunFrames(10);
  h.engine.Events().Post([&] { post(false); });
  h.RunFrames(40);

  // In the order of their due time; due together, in the order posted (the delivery step's
  // posts before Update's).
  std::vector<const Case*> order;
  for (const Case& c : cases) order.push_back(&c);
  std::stable_sort(order.begin(), order.end(), [](const Case* a, const Case* b) {
    return a->delay != b->delay ? a->delay < b->delay : a->fromUpdate < b->fromUpdate;
  });
  Lines expected;
  for (const Case* c : order)
    expected.push_back(std::string(c->label) + "@" + std::to_string(c->frame));
  Lines delivered;
  for (const std::string& line : TakeJournal()) {
    if (!line.starts_with("Host.")) delivered.push_back(line);
  }
  EXPECT_EQ(delivered, expected);
}

}  // namespace
}  // namespace whirlix::enginetest
