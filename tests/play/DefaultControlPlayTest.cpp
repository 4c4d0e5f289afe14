// Return and Space press the shown screen's main control, as a tap on it would; the keyboard's
// Return finishing a typed name presses nothing else.

#include <gtest/gtest.h>

#include <string>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(DefaultControlPlay, ReturnOrSpacePressesTheShownScreensMainControl) {
  struct Case {
    const char* what;
    const char* script;  // ends its input by frame 200
    const char* state;   // of the HUD at the dump
    int tries;
    int dump = 180;
  };
  const Case cases[] = {
      {"Return on the main menu plays", "100 keydown Return\n101 keyup Return\n", "Show Tutorial", 1, 130},
      {"Space on the main menu plays", "100 keydown Space\n101 keyup Space\n", "Show Tutorial", 1, 130},
      {"Return on the leaderboard goes back",
       "100 tap /Ui/Menu/LeaderboardOpen\n160 keydown Return\n161 keyup Return\n", "Show Main Menu", 0},
      {"Return on the settings goes back",
       "100 tap /Ui/Menu/SettingsOpen\n160 keydown Return\n161 keyup Return\n", "Show Main Menu", 0},
      {"Return in a run does nothing",
       "80 tap /Ui/Menu/Play\n95 keydown Return\n96 keyup Return\n", "Show Tutorial", 1, 130},
      {"Return finishing a typed name plays nothing",
       "100 tap /Ui/Name\n110 text Bob\n120 keydown Return\n121 keyup Return\n", "Show Main Menu", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir scratch;
    testing::WriteFile(scratch.Path() / "keys.txt",
                       std::string(c.script) + std::to_string(c.dump) + " dump end.json\n");
    auto run = testing::RunWhirlix(scratch.Path(), {"--headless", "--frames", "240", "--data-dir",
                                                    (scratch.Path() / "data").string(), "--script",
                                                    (scratch.Path() / "keys.txt").string()});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    auto end = testing::ReadDump(scratch.Path() / "end.json");
    SCOPED_TRACE(end["log"].dump());
    EXPECT_EQ(end["ui"]["state"], c.state);
    EXPECT_EQ(end["profile"]["Tries"], c.tries);
  }
}

}  // namespace
}  // namespace whirlix
