// The garage played by the real program from a script: a saved profile's coins, which the
// autopilot behind the menu leaves as they are, pay for a car; the player opens the garage, drags to the first locked car, buys
// it, selects it and drives a run with it that ends over the rim; a new process starts with that
// car selected, unlocked and on the platform.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/ProfileScene.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Finished;
using testing::ReadDump;
using testing::RunWhirlix;
using testing::TempDir;

// Frame by frame, at 1280 x 720: ten seconds of the menu are more than a lap, and the coins lie
// off the autopilot's line; a drag of four frames to the left, 40 pixels each, takes the camera
// past the middle between the first two cars of the row. Every run starts on the start line:
// the Mini passes the first wall's doorway, its first ticket, about 120 frames after PLAY (near
// frame 1140), and the hard right pressed then goes over the rim about 75 frames later, before
// the second wall comes round (about 220 frames after PLAY).
const char* const Script = R"(
700  tap /Ui/Menu/GarageOpen
760  press 900 400
761  move 860 400
762  move 820 400
763  move 780 400
764  move 740 400
765  release 740 400
800  dump "{dir}/focused.json"
820  tap /Ui/Garage/Back/Buy
840  dump "{dir}/bought.json"
860  tap /Ui/Garage/Back/Select
920  dump "{dir}/selected.json"
1020 tap /Ui/Menu/Play
1145 dump "{dir}/driving.json"
1146 keydown Right
1400 dump "{dir}/ended.json"
1401 quit
)";

std::string WithFolder(std::string text, const std::string& folder) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, folder);
  }
  return text;
}

json Lock(bool roadster, bool mini) {
  return json::array({roadster, mini, true, true, true, true});
}

TEST(GaragePlay, ACarBoughtAndSelectedIsTheCarOfTheNextStart) {
  TempDir sandbox;
  fs::path dataDir = sandbox.Path() / "data";
  fs::path dumps = sandbox.Path() / "dumps";
  fs::create_directories(dumps);
  {
    // Eleven coins saved by an earlier session pay for the Mini (ten) with one left; the
    // autopilot keeps to its line, which passes no coin.
    fs::create_directories(dataDir);
    testing::ProfileScene stored({"Roadster"}, dataDir);
    stored.profile->SetCoins(11);
    stored.profile->SaveAll();
  }
  fs::path script = sandbox.Path() / "garage.txt";
  testing::WriteFile(script, WithFolder(Script, dumps.string()));
  Finished run = RunWhirlix(sandbox.Path() / "first", {"--headless", "--script", script.string(),
                                                       "--data-dir", dataDir.string()});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();

  json focused = ReadDump(dumps / "focused.json");
  EXPECT_EQ(focused["ui"]["state"], "Show Garage");
  EXPECT_EQ(focused["garage"]["open"], true);
  EXPECT_EQ(focused["garage"]["focus"], 1);
  EXPECT_EQ(focused["garage"]["cars"][1]["name"], "Mini");
  EXPECT_EQ(focused["garage"]["control"], "Buy");
  EXPECT_EQ(focused["objects"]["/Ui/Garage/Back/Buy/Count"]["text"], "10") << "the Mini's price";
  // The eleven saved, and at most a coin the autopilot happened on: the menu earns next to nothing.
  const int coins = focused["profile"]["Coins"].get<int>();
  EXPECT_GE(coins, 11);
  EXPECT_LE(coins, 12);
  EXPECT_EQ(focused["profile"]["CarLock"], Lock(false, true));

  json bought = ReadDump(dumps / "bought.json");
  EXPECT_EQ(bought["profile"]["Coins"], coins - 10) << "the Mini's price paid";
  EXPECT_EQ(bought["objects"]["/Ui/Coins/Count"]["text"], std::to_string(coins - 10));
  EXPECT_EQ(bought["profile"]["CarLock"], Lock(false, false));
  EXPECT_EQ(bought["garage"]["control"], "Select");
  EXPECT_EQ(bought["garage"]["model"], "Roadster") << "bought, not yet driven";
  EXPECT_EQ(bought["profile"]["SelectedCar"], 0);
  EXPECT_EQ(bought["audio"]["sources"]["Shutter"]["plays"], 1);

  json selected = ReadDump(dumps / "selected.json");
  EXPECT_EQ(selected["ui"]["state"], "Show Main Menu");
  EXPECT_EQ(selected["garage"]["open"], false);
  EXPECT_EQ(selected["garage"]["model"], "Mini");
  EXPECT_EQ(selected["profile"]["SelectedCar"], 1);
  EXPECT_EQ(selected["car"]["aiEnabled"], true);
  EXPECT_EQ(selected["car"]["crashed"], false);

  json driving = ReadDump(dumps / "driving.json");
  EXPECT_EQ(driving["garage"]["model"], "Mini");
  EXPECT_EQ(driving["car"]["aiEnabled"], false) << "the player's run";
  EXPECT_EQ(driving["car"]["crashed"], false);
  EXPECT_GT(driving["ui"]["score"].get<int>(), 0) << "the Mini passed a checkpoint";

  json ended = ReadDump(dumps / "ended.json");
  EXPECT_EQ(ended["garage"]["model"], "Mini");
  EXPECT_EQ(ended["car"]["crashed"], true) << "over the rim";
  EXPECT_GT(ended["car"]["radius"].get<float>(), 1.02f) << "past the rim's radius, not at a wall";
  EXPECT_EQ(ended["ui"]["tag"], "Results");
  EXPECT_EQ(ended["profile"]["Tries"], 1);

  // A new process: the profile the first one saved.
  fs::path next = sandbox.Path() / "next.json";
  Finished again =
      RunWhirlix(sandbox.Path() / "second", {"--headless", "--frames", "90", "--data-dir",
                                             dataDir.string(), "--dump-state", next.string()});
  ASSERT_EQ(again.exitCode, 0) << again.Describe();
  json later = ReadDump(next);
  EXPECT_EQ(later["profile"]["SelectedCar"], 1);
  EXPECT_EQ(later["profile"]["CarLock"], Lock(false, false));
  EXPECT_GE(later["profile"]["Coins"].get<int>(), ended["profile"]["Coins"].get<int>());
  EXPECT_EQ(later["profile"]["Tries"], 1);
  EXPECT_EQ(later["garage"]["model"], "Mini") << "the car on the platform";
  EXPECT_EQ(later["garage"]["focus"], 1);
  EXPECT_EQ(later["garage"]["cars"][1]["locked"], false);
  EXPECT_EQ(later["car"]["crashed"], false);
}

}  // namespace
}  // namespace whirlix
