// Screenshots of a drawn run: the script's screenshot command saves the frame it runs in.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <string>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(ScreenshotPlay, TheScriptSavesTheFramesItNames) {
  testing::TempDir sandbox;
  std::filesystem::path script = sandbox.Path() / "shots.txt";
  testing::WriteFile(script, "5    screenshot \"first shot.png\"\n130  screenshot menu.png\n");
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path(), {"--render-offscreen", "--frames", "140", "--window", "160x90", "--data-dir",
                       (sandbox.Path() / "data").string(), "--script", script.string()});
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL here: " << run.errors;
  }
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  for (const char* name : {"first shot.png", "menu.png"}) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load((sandbox.Path() / name).c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << name << " is not a PNG\n" << run.Describe();
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 90);
    stbi_image_free(pixels);
  }
}

}  // namespace
}  // namespace whirlix
