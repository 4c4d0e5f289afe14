// What the player changes on the menu survives a kill: a sound switch, the selected car, the
// nickname and a coin the autopilot takes behind the menu are stored as they change, so a game
// killed with SIGKILL right after keeps them when it starts again.
//
// The game is played in a forked child, the real engine and scene with scripted input; the
// child stops in the frame the change is made, before anything else could store the profile
// (the autopilot's first coin comes near frame 430), waits for a save on the store's writer to
// reach the disk (the coin's), tells the test so, and is killed there.
// The program itself is then started on the same data folder and its state dump read.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/storage/SettingsStore.h"
#include "game/app/Global.h"
#include "game/garage/Garage.h"
#include "game/profile/UserData.h"
#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The frames the child plays at most before it gives up on the change.
constexpr int MostFrames = 600;

struct Case {
  const char* what;
  const char* script;  // from the main menu, whose frames count from 0
  // The change is made (checked after every frame).
  std::function<bool(const UserData&)> made;
  const char* key;  // the profile's entry in the state dump
  json kept;        // its value after the kill
};

// The Pickup's place in the garage's row.
int PickupIdx(testing::TestEngine& game) {
  const auto& row = game.World().FindTopLevel("Garage")->RequireComponent<Garage>().collection;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i].car && row[i].car->Name() == "Pickup") return static_cast<int>(i);
  }
  return -1;
}

// In the child: plays `c` and answers the coins and the selected car the profile holds once the
// change is made, on `report` ("none" when it never was); then waits to be killed.
[[noreturn]] void PlayUntilMade(const Case& c, const fs::path& data, int report) {
  std::string line = "none\n";
  try {
    testing::TestEngine game({}, {{"social.delay_ms", "0"}}, data);
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(80);  // past the start-up sign-in
    UserData& profile = *game.Get("/Global").RequireComponent<Global>().UserData();
    std::string script = c.script;
    if (std::string(c.key) == "SelectedCar") {
      // The Pickup bought earlier (in memory only: what the selection stores is what counts).
      const int pickup = PickupIdx(game);
      if (pickup < 0) _exit(6);
      profile.CarLock()[static_cast<std::size_t>(pickup)] = false;
      for (int i = 0; i < pickup; ++i) {
        script += std::to_string(60 + 10 * i) + " keydown Right\n" + std::to_string(61 + 10 * i) +
                  " keyup Right\n";
      }
      script += "200 tap /Ui/Garage/Back/Select\n";
    }
    game.ScriptFromNow(script);
    for (int frame = 0; frame < MostFrames; ++frame) {
      game.RunFrames(1);
      if (c.made(profile)) {
        // A save handed to the store's writer (the coin's) counts once it is on disk.
        game.engine.Prefs()->WaitForSaves();
        line = std::to_string(profile.Coins()) + " " + std::to_string(profile.SelectedCar()) + "\n";
        break;
      }
    }
  } catch (...) {
    _exit(7);
  }
  if (write(report, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(8);
  for (;;) pause();
}

std::string ReadLine(int from) {
  std::string text;
  char ch = 0;
  for (;;) {
    ssize_t got = read(from, &ch, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || ch == '\n') break;
    text += ch;
  }
  return text;
}

TEST(ProfileKeptPlay, AChangeOnTheMenuSurvivesAKillRightAfterIt) {
  const std::vector<Case> cases = {
      {"music switched off", "0 tap /Ui/Menu/SettingsOpen\n40 tap /Ui/Settings/Page1/Music\n",
       [](const UserData& p) { return !p.Music(); }, "Music", false},
      {"sound switched off", "0 tap /Ui/Menu/SettingsOpen\n40 tap /Ui/Settings/Page1/Sfx\n",
       [](const UserData& p) { return !p.Sfx(); }, "Sfx", false},
      {"the Pickup selected", "0 tap /Ui/Menu/GarageOpen\n",
       [](const UserData& p) { return p.SelectedCar() != 0; }, "SelectedCar", nullptr},
      {"a nickname given", "0 tap /Ui/Name\n5 text Kim\n10 keydown Return\n11 keyup Return\n",
       [](const UserData& p) { return p.NickName() == "Kim"; }, "NickName", "Kim"},
      {"a coin taken by the autopilot", "", [](const UserData& p) { return p.Coins() > 0; },
       "Coins", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir sandbox;
    const fs::path data = sandbox.Path() / "data";
    fs::create_directories(data);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ends[0]);
      PlayUntilMade(c, data, ends[1]);
    }
    close(ends[1]);
    const std::string made = ReadLine(ends[0]);
    close(ends[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself, status " << status;
    int coins = -1, selected = -1;
    ASSERT_EQ(std::sscanf(made.c_str(), "%d %d", &coins, &selected), 2)
        << "the change was never made: " << made;
    if (std::string(c.key) != "Coins") {
      ASSERT_EQ(coins, 0) << "a coin was taken first: its save would hide a missing one";
    }

    const fs::path end = sandbox.Path() / "end.json";
    testing::Finished run = testing::RunWhirlix(
        sandbox.Path() / "again",
        {"--headless", "--frames", "70", "--data-dir", data.string(), "--dump-state", end.string()});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    const json dump = testing::ReadDump(end);
    ASSERT_EQ(dump.at("scene"), "MainMenu") << "the profile is loaded with the game's scene";
    const json profile = dump.at("profile");
    if (c.kept.is_null()) {
      EXPECT_EQ(profile.at(c.key), selected) << "the selected car came back as the first";
    } else {
      EXPECT_EQ(profile.at(c.key), c.kept);
    }
  }
}

}  // namespace
}  // namespace whirlix
