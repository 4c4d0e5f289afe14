// --set on the real program: a value its key does not accept, or a key the game does not have,
// stops the program before the first frame with status 2 and a line that names the key and
// what it accepts; good values of every kind start the game.

#include <gtest/gtest.h>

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

Finished RunWith(const TempDir& sandbox, const std::vector<std::string>& settings) {
  std::vector<std::string> arguments{"--headless", "--frames", "2", "--data-dir",
                                     (sandbox.Path() / "data").string()};
  for (const std::string& setting : settings) {
    arguments.push_back("--set");
    arguments.push_back(setting);
  }
  return RunWhirlix(sandbox.Path() / "run", arguments);
}

TEST(SetValuesPlay, ABadValueOrKeyStopsTheProgramWithItsName) {
  struct Case {
    const char* setting;
    const char* message;
  } cases[] = {
      {"social.delay_ms=3000000000",
       "--set social.delay_ms: expected a whole number from 0 to 3600000, got \"3000000000\""},
      {"social.delay_ms=1e10", "--set social.delay_ms: expected a whole number"},
      {"social.delay_ms=-300", "--set social.delay_ms: expected a whole number"},
      {"ads.enabled=no", "--set ads.enabled: expected true, false, 1 or 0, got \"no\""},
      {"ads.fail=yes", "--set ads.fail: expected true, false, 1 or 0"},
      {"ads.show_seconds=forever", "--set ads.show_seconds: expected a number from 0 to 3600"},
      {"social.signin=maybe", "--set social.signin: expected ok, fail or never, got \"maybe\""},
      {"audio.output=speakers", "--set audio.output: expected auto, device, loopback or none"},
      {"social.dely_ms=0", "--set social.dely_ms: unknown key (did you mean social.delay_ms?)"},
      {"profile.KeyCoins=x", "--set profile.KeyCoins: unknown key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    TempDir sandbox;
    Finished run = RunWith(sandbox, {"social.delay_ms=0", c.setting});
    EXPECT_EQ(run.exitCode, 2) << run.Describe();
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(sandbox.Path() / "data")) << "stopped before the game began";
  }
}

TEST(SetValuesPlay, GoodValuesOfEveryKindStartTheGame) {
  TempDir sandbox;
  Finished run = RunWith(sandbox, {"social.delay_ms=0", "social.signin=never", "ads.enabled=false",
                                   "ads.fail=1", "ads.show_seconds=2.5", "ads.load_ms=0",
                                   "audio.output=none", "social.seed=", "popUpRate.StoreURL=x"});
  EXPECT_EQ(run.exitCode, 0) << run.Describe();
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace whirlix
