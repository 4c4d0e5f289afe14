// The game drawn frame after frame allocates nothing once warm: the renderer's lists, the text
// and particle passes, the audio mix and the game's own components reuse their storage. Only
// the game's thread is counted (the GL driver's threads are its own business).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/gl/GlRenderer.h"
#include "support/AllocationCounter.h"
#include "support/OffscreenGl.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(DrawnFrameAllocation, TheMenuWithTheAutopilotLappingDrawsWithoutAllocating) {
  std::string why;
  auto context = testing::OffscreenGl(320, 180, why);
  if (!context) GTEST_SKIP() << why;
  testing::TestEngine game;
  game.engine.Input().SetScreenSize(320, 180);
  game.engine.AddModule(std::make_unique<engine::GlRenderer>());
  game.engine.LoadSceneNow("MainMenu");
  game.SetFrameDuration(1 / 60.0f);
  game.RunFrames(300);  // every list grown, every coin collected once
  ASSERT_GT(testing::AllocationsOf([] { std::make_unique<std::string>(64, 'x'); }), 0)
      << "the counter must see this thread's allocations";
  EXPECT_EQ(testing::AllocationsOf([&] { game.RunFrames(120); }), 0);
}

}  // namespace
}  // namespace whirlix
