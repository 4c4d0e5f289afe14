// Once bound, an animator's frames do not allocate: not for sampling, transitions, cross-fades,
// parameters or Play. The allocations of this thread are counted while a test asks for it.
// (Activating an object wakes its components, which is the world's business; the frames counted
// here only deactivate.)

#include <gtest/gtest.h>

#include "EngineFixtures.h"
#include "engine/animation/Animator.h"
#include "support/AllocationCounter.h"

namespace whirlix::enginetest {
namespace {

using testing::AllocationsOf;

TEST(AnimatorAllocationTest, FramesDoNotAllocateOnceBound) {
  Harness stage("engine-animation");
  stage.engine.LoadSceneNow("Door");
  engine::GameObject& heart = stage.World().CreateObject("Heart");
  stage.World().CreateObject("Balloon", &heart.Transform());
  auto& pulse = heart.AddComponent<engine::Animator>();
  pulse.controller = "Pulse";
  auto& door = stage.Get<engine::Animator>("/Door");
  door.SetBool("Locked", false);
  door.SetBool("Open", true);
  stage.RunFrames(2);  // bound; the door is opening and its lamp is on
  ASSERT_EQ(door.CurrentStateName(), "Opening");

  long counted = AllocationsOf([&] {
    auto frames = [&](int count) {
      for (int i = 0; i < count; ++i) {
        door.Update();
        pulse.Update();
      }
    };
    frames(70);  // past the exit time to "Open"
    door.SetBool("Open", false);
    pulse.SetBool("Sink", true);
    frames(40);  // the cross-fade to "Closed"; "Sinking" on the pulse's second layer
    pulse.Play("Rising", 1, 0.5f);
    door.Play("Open");
    frames(10);  // "Open" with the parameter off: fading to "Closed" again
  });
  EXPECT_TRUE(door.IsInTransition());
  EXPECT_EQ(pulse.CurrentStateName(1), "Sinking");
  EXPECT_EQ(counted, 0);
}

}  // namespace
}  // namespace whirlix::enginetest
