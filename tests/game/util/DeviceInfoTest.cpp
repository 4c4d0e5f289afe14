// GameHelper's device information on the desktop: asked of the engine's device bridge.

#include <gtest/gtest.h>

#include "engine/platform/DeviceBridge.h"
#include "game/util/GameHelper.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(GameHelper, TheDeviceInformationComesFromTheDeviceBridge) {
  testing::TestEngine game;
  std::optional<std::string> id = GameHelper::GetUniqueDeviceId(game.engine);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id, engine::DeviceBridge::Of(game.engine).UniqueDeviceId());
  EXPECT_TRUE(std::filesystem::exists(game.dataPath / "device-id"));
  EXPECT_FALSE(GameHelper::IsAndroidTV(game.engine));
  for (int call = 0; call < 3; ++call) EXPECT_EQ(GameHelper::GetPlatformId(game.engine), 1);
}

}  // namespace
}  // namespace whirlix
