// The game's sound through a scripted session: the engine hum loops from start-up, stops at a
// crash and comes back with the next run; coins chime; the dump's "audio" member shows it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using nlohmann::json;

TEST(AudioPlay, TheEngineLoopsStopsAtTheCrashAndComesBackWithTheNextRun) {
  testing::TempDir sandbox;
  std::filesystem::path script = sandbox.Path() / "run.txt";
  // Every run starts on the start line at radius 0.55, with Gate2 105 degrees (about 2 s) ahead
  // and a coin in its doorway at radius 0.73, off the autopilot's line. Right held for 27
  // frames slides the car out to it (about 0.72) well before the gate comes at about frame 277:
  // the run takes the coin and earns Gate2's ticket, then Right held takes it over the rim.
  testing::WriteFile(script,
                     "149 dump menu.json\n"
                     "150 tap /Ui/Menu/Play\n"
                     "200 keydown Right\n"
                     "227 keyup Right\n"
                     "300 keydown Right\n"  // hard right, over the rim
                     "400 dump crashed.json\n"
                     "410 tap /Ui/Results/Restart\n"
                     "411 keyup Right\n"
                     "430 dump again.json\n");
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path(), {"--headless", "--frames", "431", "--data-dir",
                       (sandbox.Path() / "data").string(), "--script", script.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  auto audio = [&](const char* file) {
    return json::parse(testing::ReadFile(sandbox.Path() / file))["audio"];
  };
  json menu = audio("menu.json"), crashed = audio("crashed.json"), again = audio("again.json");

  EXPECT_EQ(menu["output"], "loopback") << "a headless run never opens a sound device";
  EXPECT_EQ(menu["music"]["id"], "Music");
  EXPECT_TRUE(menu["music"]["playing"]);
  EXPECT_TRUE(menu["sources"]["Engine"]["playing"]);
  EXPECT_TRUE(menu["sources"]["Engine"]["loop"]);

  EXPECT_FALSE(crashed["sources"]["Engine"]["playing"]);
  EXPECT_EQ(crashed["sources"]["Crash"]["plays"], 1);
  EXPECT_GT(crashed["sources"]["Coin"]["plays"], menu["sources"]["Coin"]["plays"])
      << "the run took the coin in Gate2's doorway";
  EXPECT_GE(crashed["sources"]["Shutter"]["plays"], 1) << "Gate2's ticket was photographed";
  EXPECT_TRUE(crashed["music"]["playing"]) << "the music plays through the results";
  EXPECT_FLOAT_EQ(crashed["pitch"].get<float>(), 1) << "the pitch falls back with the run";

  EXPECT_TRUE(again["sources"]["Engine"]["playing"]);
  // At start-up, at PLAY (which always puts the car on the start line) and at the restart.
  EXPECT_EQ(again["sources"]["Engine"]["plays"], 3);
  EXPECT_LT(again["sources"]["Engine"]["time"].get<float>(), 0.5f) << "from its start";
}

}  // namespace
}  // namespace whirlix
