// Pausing a run (the window loses the focus, a phone goes to the background) holds it exactly
// where it is until the resume and the countdown after it (3, 2, 1: 1.8 s, 108 frames): no
// tickets, coins, speed or motion in between.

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
                     "400 resume\n507 dump counted.json\n568 dump resumed.json\n");
  auto run = testing::RunWhirlix(scratch.Path(), {"--headless", "--data-dir", (scratch.Path() / "data").string(),
                                                  "--script", (scratch.Path() / "pause.txt").string(),
                                                  "--frames", "569"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  auto paused = testing::ReadDump(scratch.Path() / "paused.json");
  auto still = testing::ReadDump(scratch.Path() / "still.json");
  auto counted = testing::ReadDump(scratch.Path() / "counted.json");
  auto resumed = testing::ReadDump(scratch.Path() / "resumed.json");
  EXPECT_EQ(still["frame"].get<int>() - paused["frame"].get<int>(), 249);
  for (const char* member : {"/time", "/ui/score", "/ui/state", "/profile/Coins", "/platform/speed",
                             "/car/position", "/car/crashed"}) {
    nlohmann::json::json_pointer at(member);
    EXPECT_EQ(still[at], paused[at]) << member;
  }
  EXPECT_EQ(counted["time"], still["time"]) << "the countdown holds the run still";
  EXPECT_EQ(counted["car"]["position"], still["car"]["position"]);
  EXPECT_GT(resumed["time"].get<double>(), still["time"].get<double>() + 0.9);
  EXPECT_NE(resumed["car"]["position"], still["car"]["position"]) << "the run goes on after the resume";
}

}  // namespace
}  // namespace whirlix
