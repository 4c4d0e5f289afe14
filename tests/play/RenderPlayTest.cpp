// The game drawn without a display: --render-offscreen plays the real scene into an offscreen
// OpenGL context and --screenshot keeps its last frame, checked here by pixel rules.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <string>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(RenderPlay, TheMenuSceneIsDrawnIntoTheScreenshot) {
  testing::TempDir sandbox;
  std::filesystem::path shot = sandbox.Path() / "shot.png";
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path() / "run", {"--render-offscreen", "--frames", "150", "--window", "320x180",
                               "--data-dir", (sandbox.Path() / "data").string(), "--screenshot",
                               shot.string()});
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL here: " << run.errors;
  }
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "the screenshot is not a PNG";
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 180);
  // The car is red, the platform a blue-grey lit from above: both must show.
  int red = 0, platform = 0;
  for (int i = 0; i < width * height; ++i) {
    const unsigned char* p = pixels + 4 * i;
    if (p[0] > 120 && p[1] < 60 && p[2] < 60) ++red;
    if (p[2] > p[0] && p[2] > 40 && p[0] > 20) ++platform;
  }
  stbi_image_free(pixels);
  EXPECT_GT(red, 30) << "no car in the picture";
  EXPECT_GT(platform, width * height / 10) << "no platform in the picture";
}

}  // namespace
}  // namespace whirlix
