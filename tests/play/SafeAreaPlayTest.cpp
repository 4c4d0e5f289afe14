// The HUD inside a phone's safe area, through scripted sessions of the real program given the
// screen's insets on the command line: upright with a notch and a home bar, and on its side
// with the notch at the left and the home bar below. On every screen the player meets (the main
// menu, the settings and their privacy page, the leaderboard, the garage, a run, the results
// and the interstitial over the way back) every HUD part drawn or tapped lies inside the safe
// area, while the 3D view behind them still fills the whole screen.
//
// Timings as in AdsPlayTest: the main menu is up from frame 61 and the interstitial is ready
// 30 frames later; Right pressed 20 frames after PLAY takes the car over the rim and the
// results card with its controls comes about 140 frames after PLAY.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Program.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The screens of one session, each dumped when it has settled, with the HUD's state then.
struct Screen {
  const char* name;
  long long frame;
  const char* state;
};
constexpr Screen Screens[] = {
    {"menu", 95, "Show Main Menu"},    {"settings", 135, "Show Settings"},
    {"privacy", 170, "Show Settings"}, {"leaderboard", 265, "Show Leaderboard"},
    {"garage", 355, "Show Garage"},    {"run", 430, "Show Tutorial"},
    {"results", 560, "Show Results"},  {"interstitial", 580, "Hide Results"}};
constexpr const char* Script =
    "100 tap /Ui/Menu/SettingsOpen\n"
    "140 tap /Ui/Settings/Page1/Privacy\n"
    "175 tap /Ui/Canvas/PrivacyPolicy/Close\n"
    "180 tap /Ui/Settings/Back\n"
    "230 tap /Ui/Menu/LeaderboardOpen\n"
    "270 tap /Ui/Leaderboard/Back\n"
    "320 tap /Ui/Menu/GarageOpen\n"
    "360 tap /Ui/Garage/Back/Select\n"
    "410 tap /Ui/Menu/Play\n"
    "430 keydown Right\n"
    "520 keyup Right\n"
    "570 tap /Ui/Results/Menu\n";

// The parts of a dump's "screen" member that reach outside its safe area, by a tenth of a
// pixel's rounding.
std::vector<std::string> OutsideSafeArea(const json& screen) {
  const float x = screen["safeArea"][0], y = screen["safeArea"][1];
  const float right = x + screen["safeArea"][2].get<float>();
  const float top = y + screen["safeArea"][3].get<float>();
  std::vector<std::string> outside;
  auto check = [&](const std::string& path, const json& rect) {
    constexpr float Slack = 0.1f;
    if (rect[0].get<float>() < x - Slack || rect[1].get<float>() < y - Slack ||
        rect[2].get<float>() > right + Slack || rect[3].get<float>() > top + Slack)
      outside.push_back(path + " " + rect.dump());
  };
  for (const auto& [path, rect] : screen["hud"].items()) check(path, rect);
  if (!screen["advertClose"].is_null()) check("advert close", screen["advertClose"]);
  return outside;
}

TEST(SafeAreaPlay, EveryHudPartStaysInsideTheSafeAreaOnEveryScreenInBothOrientations) {
  struct Case {
    const char* name;
    int width, height;
    const char* insets;  // top, right, bottom, left
    std::vector<int> expected;
    bool adverts;  // the stand-in banner and interstitial, or none as players have them
  } cases[] = {
      // A 390 x 844 phone at three pixels a point: the notch and status bar above, the home
      // bar below.
      {"upright", 1170, 2532, "141,0,102,0", {141, 0, 102, 0}, true},
      {"upright without adverts", 1170, 2532, "141,0,102,0", {141, 0, 102, 0}, false},
      // The same phone on its side: the notch on the left, both sides kept alike, the home
      // bar below.
      {"on its side", 2532, 1170, "0,141,63,141", {0, 141, 63, 141}, true},
      {"on its side without adverts", 2532, 1170, "0,141,63,141", {0, 141, 63, 141}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir sandbox;
    const fs::path folder = sandbox.Path();
    std::string script = Script;
    for (const Screen& screen : Screens) {
      script += std::to_string(screen.frame) + " dump \"" +
                (folder / (std::string(screen.name) + ".json")).string() + "\"\n";
    }
    testing::WriteFile(folder / "script.txt", script);
    testing::Finished run = testing::RunWhirlix(
        folder / "run",
        {"--headless", "--frames", "590", "--window",
         std::to_string(c.width) + "x" + std::to_string(c.height), "--data-dir",
         (folder / "data").string(), "--script", (folder / "script.txt").string(), "--set",
         "social.delay_ms=0", "--set", std::string("screen.safe_insets=") + c.insets, "--set",
         std::string("ads.enabled=") + (c.adverts ? "true" : "false")});
    ASSERT_EQ(run.exitCode, 0) << run.Describe();
    EXPECT_EQ(run.errors.find("[script]"), std::string::npos) << "a tap missed: " << run.errors;
    for (const Screen& screen : Screens) {
      SCOPED_TRACE(screen.name);
      const json dump = testing::ReadDump(folder / (std::string(screen.name) + ".json"));
      const json& shown = dump["screen"];
      EXPECT_EQ(shown["insets"].get<std::vector<int>>(), c.expected);
      // The screen really is the one meant, and it shows its controls.
      EXPECT_EQ(dump["ui"]["state"], screen.state);
      const std::string tag = dump["ui"]["tag"];
      if (std::string(screen.name) == "interstitial") {
        EXPECT_EQ(dump["ads"]["interstitialShowing"].get<bool>(), c.adverts);
        EXPECT_EQ(shown["advertClose"].is_null(), !c.adverts);
      } else {
        EXPECT_GT(shown["hud"].size(), 3u) << "tag " << tag;
      }
      for (const std::string& part : OutsideSafeArea(shown)) ADD_FAILURE() << part;
    }
  }
}

}  // namespace
}  // namespace whirlix
