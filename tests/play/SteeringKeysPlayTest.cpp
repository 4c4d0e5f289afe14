// The steering keys on the real program: --set input.left / input.right refuses bad lists before
// the first frame with status 2, naming the key and what it accepts; a good list steers (and
// the default keys it replaced no longer do); the keys set once are saved in controls.json and
// steer the next launches; a damaged controls.json gives the default keys and the game runs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using testing::Finished;
using testing::RunWhirlix;
using testing::TempDir;

Finished RunWith(const fs::path& data, const fs::path& scratch,
                 const std::vector<std::string>& settings,
                 const std::vector<std::string>& more = {"--frames", "2"}) {
  std::vector<std::string> arguments{"--headless", "--data-dir", data.string()};
  for (const std::string& setting : settings) {
    arguments.push_back("--set");
    arguments.push_back(setting);
  }
  arguments.insert(arguments.end(), more.begin(), more.end());
  return RunWhirlix(scratch, arguments);
}

TEST(SteeringKeysPlay, TheCommandLineTakesGoodKeyListsAndRefusesBadOnesByName) {
  struct Case {
    std::vector<std::string> settings;
    const char* message;  // nullptr: the game starts
  } cases[] = {
      {{"input.left=J"}, nullptr},
      {{"input.left=left, a", "input.right=RIGHT,d"}, nullptr},
      {{"input.left=Up,Space,Q", "input.right=Down,Shift,Tab,E"}, nullptr},
      {{"input.left="}, nullptr},
      {{"input.left=Banana"},
       "--set input.left: unknown key \"Banana\"; expected key names separated by commas: Left, "
       "Right, Up, Down, Space, Tab, Shift or a letter"},
      {{"input.right=Right,,D"}, "--set input.right: an empty key name; expected key names"},
      {{"input.left=7"}, "--set input.left: unknown key \"7\""},
      {{"input.left=Escape"}, "--set input.left: Escape is the game's own key (the back key)"},
      {{"input.right=d,p"}, "--set input.right: p is the game's own key (the pause key)"},
      {{"input.right=D,return"},
       "--set input.right: return is the game's own key (the confirm key)"},
      {{"input.left=F11"}, "--set input.left: F11 is the game's own key (the fullscreen key)"},
      {{"input.right=F12"}, "--set input.right: F12 is the game's own key (the screenshot key)"},
      // D is still a right key by default.
      {{"input.left=D"},
       "--set input.left: D would steer both ways: it is also a key of input.right (Right,D)"},
      {{"input.left=J", "input.right=K,j"},
       "--set input.right: J would steer both ways: it is also a key of input.left (J)"},
      {{"input.lef=J"}, "--set input.lef: unknown key (did you mean input.left?)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.back());
    TempDir sandbox;
    Finished run = RunWith(sandbox.Path() / "data", sandbox.Path() / "run", c.settings);
    if (!c.message) {
      EXPECT_EQ(run.exitCode, 0) << run.Describe();
      EXPECT_EQ(run.errors, "");
      continue;
    }
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(sandbox.Path() / "data")) << "stopped before the game began";
  }
}

TEST(SteeringKeysPlay, HelpListsTheSteeringKeys) {
  TempDir sandbox;
  Finished run = RunWhirlix(sandbox.Path(), {"--help"});
  ASSERT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_NE(run.output.find("input.left"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("input.right"), std::string::npos) << run.output;
}

// The car's distance from the platform's centre after a run that holds `key` for a while
// (none when empty): steering left or right moves it in or out.
double RadiusAfter(const fs::path& data, const fs::path& scratch, const std::string& key,
                   const std::vector<std::string>& settings = {}) {
  const fs::path script = scratch / "hold.txt";
  const fs::path dump = scratch / "dump.json";
  fs::create_directories(scratch);
  std::string text = "80 tap /Ui/Menu/Play\n";
  if (!key.empty()) text += "110 keydown " + key + "\n126 keyup " + key + "\n";
  testing::WriteFile(script, text);
  Finished run =
      RunWith(data, scratch, settings,
              {"--frames", "150", "--script", script.string(), "--dump-state", dump.string()});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  if (run.exitCode != 0) return 0;
  return testing::ReadDump(dump)["car"]["radius"].get<double>();
}

TEST(SteeringKeysPlay, KeysSetOnceSteerThisLaunchAndTheNextOnes) {
  TempDir sandbox;
  const double straight = RadiusAfter(sandbox.Path() / "plain", sandbox.Path() / "straight", "");
  const double defaultLeft = RadiusAfter(sandbox.Path() / "plain", sandbox.Path() / "a", "A");
  ASSERT_GT(std::abs(defaultLeft - straight), 0.05) << "A steers by default";

  const fs::path data = sandbox.Path() / "data";
  EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "j", "J", {"input.left=J"}), defaultLeft, 1e-3)
      << "J steers left as A did";
  EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "a-then", "A"), straight, 1e-3)
      << "the next launch: A no longer steers";
  EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "j-then", "J"), defaultLeft, 1e-3)
      << "the next launch: J, saved, still steers left";
  EXPECT_NE(testing::ReadFile(data / "controls.json").find("\"input.left\": \"J\""),
            std::string::npos);

  // An empty value goes back to the default keys, and is remembered too.
  EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "reset", "A", {"input.left="}), defaultLeft, 1e-3);
  EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "reset-then", "J"), straight, 1e-3);
}

TEST(SteeringKeysPlay, ADamagedStoreGivesTheDefaultKeys) {
  TempDir sandbox;
  const fs::path data = sandbox.Path() / "data";
  const double straight = RadiusAfter(sandbox.Path() / "plain", sandbox.Path() / "straight", "");
  const double defaultLeft = RadiusAfter(sandbox.Path() / "plain", sandbox.Path() / "a", "A");
  const std::string damages[] = {"{\"input.left\": \"J", "[1, 2]", "{\"input.left\": \"Escape\"}",
                                 "{\"input.left\": \"D\"}", ""};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage);
    fs::remove_all(data);
    fs::create_directories(data);
    testing::WriteFile(data / "controls.json", damage);
    EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "damaged", "A"), defaultLeft, 1e-3);
    EXPECT_NEAR(RadiusAfter(data, sandbox.Path() / "damaged-j", "J"), straight, 1e-3);
  }
}

}  // namespace
}  // namespace whirlix
