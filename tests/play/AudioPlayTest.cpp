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
  // The run begins while the autopilot has the car lined up with Gate2's doorway (from about
  // frame 108 to 196): left alone, it drives through it at about frame 197 and earns a ticket.
  testing::WriteFile(script,
                     "90  dump menu.json\n"
                     "150 tap /Ui/Menu/Play\n"
                     "230 keydown Right\n"  // hard right, over the rim
                     "340 dump crashed.json\n"
                     "350 tap /Ui/Results/Restart\n"
                     "351 keyup Right\n"
                     "370 dump again.json\n");
  testing::Finished run = testing::RunWhirlix(
      sandbox.Path(), {"--headless", "--frames", "371", "--data-dir",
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
  EXPECT_GE(menu["sources"]["Coin"]["plays"], 1) << "the autopilot collects coins behind the menu";

  EXPECT_FALSE(crashed["sources"]["Engine"]["playing"]);
  EXPECT_EQ(crashed["sources"]["Crash"]["plays"], 1);
  EXPECT_GE(crashed["sources"]["Shutter"]["plays"], 1) << "tickets were photographed";
  EXPECT_TRUE(crashed["music"]["playing"]) << "the music plays through the results";
  EXPECT_FLOAT_EQ(crashed["pitch"].get<float>(), 1) << "the pitch falls back with the run";

  EXPECT_TRUE(again["sources"]["Engine"]["playing"]);
  // At start-up, at PLAY (which always puts the car on the start line) and at the restart.
  EXPECT_EQ(again["sources"]["Engine"]["plays"], 3);
  EXPECT_LT(again["sources"]["Engine"]["time"].get<float>(), 0.5f) << "from its start";
}

}  // namespace
}  // namespace whirlix
