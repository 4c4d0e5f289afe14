// The game drawn frame after frame allocates nothing once warm: the renderer's lists, the text
// and particle passes, the audio mix and the game's own components reuse their storage; only
// the profile's save when the autopilot takes a coin allocates (its text and entries). Only
// the game's thread is counted (the GL driver's threads are its own business).

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/gl/GlRenderer.h"
#include "game/app/Global.h"
#include "game/profile/UserData.h"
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
  // Frame by frame: a frame in which the autopilot takes a coin also stores the profile (a
  // kill behind the menu keeps the coin); every other frame allocates nothing. The save's own
  // allocations depend on how much of the profile's key stock its thread has made ready (a save
  // right after another finds it empty: 230 against 275 in the frame here), so the frame is held
  // to twice a save measured at once after it: looser than the other frames, on purpose.
  UserData& profile = *game.Get("/Global").RequireComponent<Global>().UserData();
  for (int frame = 0; frame < 120; ++frame) {
    const int coins = profile.Coins();
    const long allocations = testing::AllocationsOf([&] { game.RunFrames(1); });
    if (profile.Coins() == coins) {
      EXPECT_EQ(allocations, 0) << "frame " << frame;
      continue;
    }
    const long save = testing::AllocationsOf([&] { profile.SaveAll(); });
    EXPECT_LE(allocations, 2 * save) << "frame " << frame;
  }
}

}  // namespace
}  // namespace whirlix
