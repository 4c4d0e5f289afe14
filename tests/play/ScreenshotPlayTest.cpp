// Pictures of a drawn run: the script's screenshot command saves the frame it runs in, and the
// results screen's share button writes the radar photo of the run.

#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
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

TEST(ScreenshotPlay, SharingFromTheResultsWritesTheRadarsPhotoTwiceToOneFile) {
  testing::TempDir sandbox;
  std::filesystem::path script = sandbox.Path() / "share.txt";
  // Two checkpoints, then hard right over the rim; share twice from the results. Begun at
  // frame 80, the car starts in the first row's doorway (ticket on frame 88); 13 frames of Right
  // line it up with the second row's doorway, further out (ticket near frame 189).
  testing::WriteFile(script, "80 tap /Ui/Menu/Play\n120 keydown Right\n133 keyup Right\n"
                             "230 keydown Right\n360 tap /Ui/Results/Share\n"
                             "362 tap /Ui/Results/Share\n");
  std::filesystem::path data = sandbox.Path() / "data";
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path(), {"--render-offscreen", "--frames", "370", "--window", "320x180",
                       "--data-dir", data.string(), "--script", script.string()});
  if (run.exitCode == 1 && run.errors.find("--render-offscreen") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL here: " << run.errors;
  }
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  std::string log = testing::ReadFile(data / "whirlix.log");
  std::string path = (data / "Whirlix.png").string();
  std::size_t first = log.find("stream=\"file://" + path + "\"");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find("stream=\"file://" + path + "\"", first + 1), std::string::npos)
      << "both shares name the same file";

  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(height, 512);
  // The photo is the radar's picture: opaque, and showing the red ticket badge.
  int opaque = 0, red = 0;
  for (int i = 0; i < width * height; ++i) {
    const unsigned char* p = pixels + 4 * i;
    if (p[3] == 255) ++opaque;
    if (p[0] > 180 && p[1] < 90 && p[2] < 90) ++red;
  }
  stbi_image_free(pixels);
  EXPECT_EQ(opaque, width * height);
  EXPECT_GT(red, 1000);
}

}  // namespace
}  // namespace whirlix
