// Pause: while the application is paused no game time passes. Nothing updates, steps, resumes
// or arrives; on resume everything goes on from the very same state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixtures.h"
#include "engine/core/Task.h"

namespace whirlix::enginetest {
namespace {

// Counts what the frame loop does to it, and keeps a task waiting half a second at a time.
class PauseCounter : public engine::Component {
 public:
  int updates = 0, fixedUpdates = 0, wakes = 0;
  void Start() override { StartCoroutine(Wait()); }
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixedUpdates; }

 private:
  engine::Task Wait() {
    while (true) {
      co_await engine::WaitForSeconds(0.5f);
      ++wakes;
    }
  }
};

TEST(Pause, NoGameTimePassesWhilePausedAndResumeGoesOnFromTheSameState) {
  Harness h("engine-scenes");
  engine::GameObject& object = h.World().CreateObject("Counter");
  auto& counter = static_cast<PauseCounter&>(object.Attach(std::make_unique<PauseCounter>()));
  h.RunFrames(40);
  int delivered = 0;
  h.engine.Events().Post([&] { ++delivered; });
  h.engine.Events().Post([&] { ++delivered; }, 0.2);
  h.engine.SetPaused(true);
  struct Seen {
    int updates, fixedUpdates, wakes, delivered;
    double time;
    long long frames;
  };
  auto now = [&] {
    return Seen{counter.updates, counter.fixedUpdates, counter.wakes, delivered,
                h.engine.Time().TimeSinceStart(), h.engine.Time().FrameCount()};
  };
  const Seen before = now();
  h.engine.QueueTap(object);
  h.RunFrames(120);  // two seconds of frames
  const Seen paused = now();
  EXPECT_EQ(paused.updates, before.updates);
  EXPECT_EQ(paused.fixedUpdates, before.fixedUpdates);
  EXPECT_EQ(paused.wakes, before.wakes) << "a waiting task stays asleep";
  EXPECT_EQ(paused.delivered, 0) << "service completions wait for the resume";
  EXPECT_EQ(paused.time, before.time) << "the game clock stands still";
  EXPECT_EQ(paused.frames, before.frames + 120) << "frames are still counted";

  h.engine.SetPaused(false);
  h.RunFrames(30);  // half a second
  const Seen resumed = now();
  EXPECT_EQ(resumed.updates, before.updates + 30);
  EXPECT_EQ(resumed.fixedUpdates, before.fixedUpdates + 25);
  EXPECT_EQ(resumed.wakes, before.wakes + 1);
  EXPECT_EQ(resumed.delivered, 2);
  EXPECT_NEAR(resumed.time - before.time, 0.5, 1e-6);
}

// Two holds keep the game paused, each lifted on its own: the focus coming back does not lift the
// game's own pause (a player's), and the components hear one pause and one resume.
TEST(Pause, TheApplicationsAndTheGamesHoldsAreLiftedEachOnItsOwn) {
  struct Listener final : engine::Component {
    std::vector<bool> heard;
    void OnApplicationPause(bool paused) override { heard.push_back(paused); }
  };
  Harness h("engine-scenes");
  auto& listener = static_cast<Listener&>(
      h.World().CreateObject("Listener").Attach(std::make_unique<Listener>()));
  struct Step {
    const char* what;
    bool application, game;  // the hold set now
    bool paused;
  };
  const std::vector<Step> steps = {{"the player pauses", false, true, true},
                                   {"the focus goes", true, true, true},
                                   {"the focus comes back", false, true, true},
                                   {"the player goes on", false, false, false},
                                   {"the focus goes alone", true, false, true},
                                   {"and comes back", false, false, false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    h.engine.SetPaused(step.application);
    h.engine.SetGamePaused(step.game);
    EXPECT_EQ(h.engine.Paused(), step.paused);
  }
  EXPECT_EQ(listener.heard, (std::vector<bool>{true, false, true, false}));
}

}  // namespace
}  // namespace whirlix::enginetest
