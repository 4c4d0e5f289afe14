// Pausing a run (the window loses the focus, a phone goes to the background) holds it exactly
// where it is until the resume: no tickets, coins, speed or motion in between.

#include <gtest/gtest.h>

#include <string>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

TEST(PausePlay, APausedRunStandsStillUntilItResumes) {
  testing::TempDir scratch;
  testing::WriteFile(scratch.Path() / "pause.txt",
                     "100 tap /Ui/Menu/Play\n"
                     "150 pause\n150 dump paused.json\n"
                     "399 dump still.json\n"
                     "400 resume\n460 dump resumed.json\n");
  auto run = testing::RunWhirlix(scratch.Path(), {"--headless", "--data-dir", (scratch.Path() / "data").string(),
                                                  "--script", (scratch.Path() / "pause.txt").string(),
                                                  "--frames", "461"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  auto paused = testing::ReadDump(scratch.Path() / "paused.json");
  auto still = testing::ReadDump(scratch.Path() / "still.json");
  auto resumed = testing::ReadDump(scratch.Path() / "resumed.json");
  EXPECT_EQ(still["frame"].get<int>() - paused["frame"].get<int>(), 249);
  for (const char* member : {"/time", "/ui/score", "/ui/state", "/profile/Coins", "/platform/speed",
                             "/car/position", "/car/crashed"}) {
    nlohmann::json::json_pointer at(member);
    EXPECT_EQ(still[at], paused[at]) << member;
  }
  EXPECT_GT(resumed["time"].get<double>(), still["time"].get<double>() + 0.9);
  EXPECT_NE(resumed["car"]["position"], still["car"]["position"]) << "the run goes on after the resume";
}

}  // namespace
}  // namespace whirlix
