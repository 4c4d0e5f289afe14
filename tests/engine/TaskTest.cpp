// Resumable tasks on the frame loop: when waits end, and how tasks end with their owners.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/Task.h"

namespace whirlix::enginetest {
namespace {

using engine::GameObject;
using Lines = std::vector<std::string>;

// Runs one task, from its Start (or its first Update), and writes "<label>.<what>@<frame>".
class TestWaiter : public engine::Component {
 public:
  enum class Mode {
    Once,         // one WaitForSeconds(seconds)
    Loop,         // WaitForSeconds(seconds) for ever
    Steps,        // three steps, a NextFrame apart
    StopsItself,  // stops its owner's tasks from inside on its second resume
    ThrowsAtOnce,
    ThrowsLater,
  };
  std::string label = "W";
  Mode mode = Mode::Once;
  float seconds = 1;
  bool fromUpdate = false;

  void Start() override {
    if (!fromUpdate) StartCoroutine(Run());
  }
  void Update() override {
    // Update runs again on later frames, so begun keeps this to one task per component.
    if (fromUpdate && !begun) StartCoroutine(Run());
    begun = true;
  }

 private:
  // Writes "<label>.ended@<frame>" when the task's frame goes, however it ends.
  struct Guard {
    std::string label;
    const engine::Time* time;
    ~Guard() { Note(label + ".ended@" + std::to_string(time->FrameCount())); }
  };

  void Say(const std::string& what) {
    Note(label + "." + what + "@" + std::to_string(Engine().Time().FrameCount()));
  }

  engine::Task Run() {
    // Declared before the switch so that it lives in the coroutine's frame from the start: a
    // return, an exception and the destruction of a suspended task all run its destructor.
    Guard guard{label, &Engine().Time()};
    switch (mode) {
      case Mode::Once:
        co_await engine::WaitForSeconds(seconds);
        Say("resumed");
        break;
      case Mode::Loop:
        // There is no way out of this loop, so the "ended" line appears only when the suspended
        // task is destroyed from outside.
        while (true) {
          co_await engine::WaitForSeconds(seconds);
          Say("resumed");
        }
      case Mode::Steps:
        Say("step0");
        co_await engine::NextFrame();
        Say("step1");
        co_await engine::NextFrame();
        Say("step2");
        break;
      case Mode::StopsItself:
        for (int i = 1;; ++i) {
          co_await engine::NextFrame();
          Say("resumed");
          // The call returns into the running loop. A coroutine can be destroyed only while
          // suspended, so the task goes on to its next co_await, still in frame 2, and ends there
          // without a third "resumed".
          if (i == 2) StopAllCoroutines();
        }
      case Mode::ThrowsAtOnce:
        throw std::runtime_error(label + " failed at once");
      case Mode::ThrowsLater:
        co_await engine::NextFrame();
        throw std::runtime_error(label + " failed later");
    }
  }

  bool begun = false;
};

TestWaiter& AddWaiter(GameObject& object, TestWaiter::Mode mode, float seconds = 1,
                      bool fromUpdate = false) {
  TestWaiter& waiter = object.AddComponent<TestWaiter>();
  // These fields are set after the component is added, which works because Start, which reads
  // them, does not run until the next frame is run.
  waiter.mode = mode;
  waiter.seconds = seconds;
  waiter.fromUpdate = fromUpdate;
  return waiter;
}

TEST(TaskTest, WaitsEndOnTheFrameWhoseEndReachesTheirTime) {
  using enum TestWaiter::Mode;
  struct Case {
    const char* name;
    TestWaiter::Mode mode;
    float seconds;
    bool fromUpdate;
    // Enough frames to show what follows the last expected line too: the 0.5 s loop resumes every
    // 30 frames, so 121 frames take in frame 119 but not the next resume at 149, and its task is
    // still waiting when the journal is read.
    int frames;
    Lines expected;
  };
  // Frame k (from 0) ends at (k + 1) / 60 s; a wait begun in frame 0 counts from its start.
  const Case cases[] = {
      {"WaitForSeconds(1) from Start: the 60th frame completes the second",
       Once,
       1,
       false,
       90,
       {"W.resumed@59", "W.ended@59"}},
      {"WaitForSeconds(1) from Update counts from the same frame",
       Once,
       1,
       true,
       90,
       {"W.resumed@59", "W.ended@59"}},
      {"WaitForSeconds(0.5) in a loop keeps its rhythm",
       Loop,
       0.5f,
       false,
       121,
       {"W.resumed@29", "W.resumed@59", "W.resumed@89", "W.resumed@119"}},
      {"WaitForSeconds(0.1)", Once, 0.1f, false, 20, {"W.resumed@5", "W.ended@5"}},
      {"a zero wait still waits for the next frame",
       Once,
       0,
       false,
       5,
       {"W.resumed@1", "W.ended@1"}},
      {"NextFrame from Start steps once a frame",
       Steps,
       0,
       false,
       5,
       {"W.step0@0", "W.step1@1", "W.step2@2", "W.ended@2"}},
      {"NextFrame from Update skips the rest of that frame",
       Steps,
       0,
       true,
       5,
       {"W.step0@0", "W.step1@1", "W.step2@2", "W.ended@2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, so frame numbers in the expected lines count from 0.
    Harness h("engine-tasks");
    h.engine.LoadSceneNow("Host");
    AddWaiter(h.At("/Host"), c.mode, c.seconds, c.fromUpdate);
    h.RunFrames(c.frames);
    EXPECT_EQ(TakeJournal(), c.expected);
  }
}

// A task ends, with its locals destroyed, as soon as it can no longer run: when its owner is
// removed from the world or its tasks are stopped; it never resumes after.
TEST(TaskTest, TasksEndWithTheirOwner) {
  using enum TestWaiter::Mode;
  struct Case {
    const char* name;
    TestWaiter::Mode mode;
    std::function<void(Harness&, TestWaiter&)> end;  // after frame 2, between frames
    // What the journal holds right after end returns, before another frame runs. Frames 0 to 2 are
    // over by then and the frame count already reads 3, so a task destroyed here writes "ended@3",
    // the same number as one destroyed during the next frame; only the list it lands in tells them
    // apart.
    Lines atOnce;
    Lines nextFrame;
  };
  const Case cases[] = {
      {"Destroy the owner's object",
       Loop,
       [](Harness& h, TestWaiter& w) { h.World().Destroy(w.GameObject()); },
       {},
       {"W.ended@3"}},
      {"Destroy the owner's parent",
       Loop,
       [](Harness& h, TestWaiter& w) {
         // The owner starts on /Host, so it is first moved under another object; destroying that
         // one must reach the task through the hierarchy.
         w.Transform().SetParent(&h.At("/Elsewhere").Transform());
         h.World().Destroy(h.At("/Elsewhere"));
       },
       {},
       {"W.ended@3"}},
      {"Destroy the owner",
       Loop,
       [](Harness& h, TestWaiter& w) { h.World().Destroy(w); },
       {},
       {"W.ended@3"}},
      {"DestroyImmediate the owner's object",
       Loop,
       [](Harness& h, TestWaiter& w) { h.World().DestroyImmediate(w.GameObject()); },
       {"W.ended@3"},
       {}},
      {"load another scene",
       Loop,
       [](Harness& h, TestWaiter&) { h.engine.LoadSceneNow("Other"); },
       {"W.ended@3"},
       {}},
      {"StopAllCoroutines",
       Loop,
       [](Harness&, TestWaiter& w) { w.StopAllCoroutines(); },
       {"W.ended@3"},
       {}},
      {"the task stops its owner's tasks itself", StopsItself, nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-tasks");
    h.engine.LoadSceneNow("Host");
    // With a zero wait the loop resumes on every frame from 1 on, so a task that outlived its
    // owner would show up in the very next frame.
    TestWaiter& waiter = AddWaiter(h.At("/Host"), c.mode, 0);
    h.RunFrames(3);
    if (c.mode == StopsItself) {
      EXPECT_EQ(TakeJournal(), (Lines{"W.resumed@1", "W.resumed@2", "W.ended@2"}));
    } else {
      EXPECT_EQ(TakeJournal(), (Lines{"W.resumed@1", "W.resumed@2"}));
    }
    // Empty for the task that stops itself, which has already ended. The waiter may be destroyed
    // by this call, so nothing below uses it.
    if (c.end) c.end(h, waiter);
    EXPECT_EQ(TakeJournal(), c.atOnce);
    h.RunFrames(1);
    EXPECT_EQ(TakeJournal(), c.nextFrame);
    h.RunFrames(3);
    EXPECT_TRUE(TakeJournal().empty());
    // A silent journal shows only that nothing resumed; the count shows that the engine has let go
    // of the task as well.
    EXPECT_EQ(h.engine.Tasks().Count(), 0u);
  }
}

TEST(TaskTest, ATaskWaitsWhileItsOwnerCannotRun) {
  struct Case {
    const char* name;
    std::function<void(TestWaiter&, bool)> setRunning;
  };
  const Case cases[] = {
      {"object inactive", [](TestWaiter& w, bool on) { w.GameObject().SetActive(on); }},
      {"component disabled", [](TestWaiter& w, bool on) { w.SetEnabled(on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-tasks");
    h.engine.LoadSceneNow("Host");
    TestWaiter& waiter = AddWaiter(h.At("/Host"), TestWaiter::Mode::Loop, 0.5f);
    // Frames 0 to 9, well short of frame 29, where the half-second wait would end. The 60 frames
    // below are 10 to 69, so that moment passes while the owner cannot run.
    h.RunFrames(10);
    c.setRunning(waiter, false);
    h.RunFrames(60);
    EXPECT_TRUE(TakeJournal().empty()) << "no resume while it cannot run";
    // Its wait ended long ago: it resumes on the first frame it can, and its next wait counts
    // from there.
    c.setRunning(waiter, true);
    // Frames 70 to 100: the overdue wait resumes at the end of frame 70, and the next one takes 30
    // more frames, so the last frame run is the one that completes it.
    h.RunFrames(31);
    EXPECT_EQ(TakeJournal(), (Lines{"W.resumed@70", "W.resumed@100"}));
  }
}

TEST(TaskTest, AnExceptionInATaskLeavesRunFrame) {
  using enum TestWaiter::Mode;
  struct Case {
    const char* name;
    TestWaiter::Mode mode;
    int failingFrame;
    const char* message;
  };
  const Case cases[] = {
      {"thrown before the first wait, inside Start", ThrowsAtOnce, 0, "W failed at once"},
      {"thrown after a wait, while resuming", ThrowsLater, 1, "W failed later"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h("engine-tasks");
    h.engine.LoadSceneNow("Host");
    AddWaiter(h.At("/Host"), c.mode);
    // Runs the frames before the failing one, none when the task throws inside Start, so that the
    // single RunFrame below is the frame that must throw.
    h.RunFrames(c.failingFrame);
    try {
      h.engine.RunFrame();
      // This records a failure without leaving the test, so the journal checks below still run.
      ADD_FAILURE() << "RunFrame did not throw";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    // The guard's line shows that the task's locals were destroyed by the time the exception was
    // caught, with the frame count still at the failing frame.
    EXPECT_EQ(TakeJournal(), (Lines{"W.ended@" + std::to_string(c.failingFrame)}));
    // The engine stays usable after the throw: later frames neither resume the failed task nor
    // raise its exception again.
    EXPECT_NO_THROW(h.RunFrames(2)) << "the failed task is gone";
  }
}

}  // namespace
}  // namespace whirlix::enginetest
