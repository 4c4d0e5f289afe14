// The HUD's screens under a quick thumb: the real game scene played in-process, driven by the
// headless platform's scripts, so taps, presses and keys take the path a finger's take.
//
// Rules pinned here: a screen's controls act only while that screen is the one shown (a leaving
// screen stays drawn for a quarter of a second); the back key belongs to the topmost screen the
// player sees; the advert banner takes the presses that land on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/headless/Script.h"
#include "engine/services/DesktopAdverts.h"
#include "game/app/Global.h"
#include "game/driving/Steering.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix {
namespace {

using testing::TestEngine;

// The game scene, past the start-up sign-in and the banner's load, on the main menu;
// `overrides` as --set gives them.
struct MenuGame {
  explicit MenuGame(std::vector<std::pair<std::string, std::string>> overrides = {})
      : game({}, std::move(overrides)) {
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(80);
  }

  // Plays a script whose frames count from now, for `frames` frames.
  void Play(const std::string& script, int frames) {
    game.ScriptFromNow(script);
    game.RunFrames(frames);
  }

  engine::Animator& Screens() { return game.Get("/Ui").RequireComponent<engine::Animator>(); }
  std::string State() { return Screens().CurrentStateName(); }
  UserData& Profile() { return *game.Get("/Global").RequireComponent<Global>().UserData(); }
  bool Active(const std::string& path) {
    engine::GameObject* object = game.World().Find(path);
    return object && object->ActiveInHierarchy();
  }

  TestEngine game;
};

// ---- the main menu -------------------------------------------------------------------------

TEST(InputFlowPlay, OneTapOnTheLeavingMenuMakesOneTransition) {
  struct Case {
    const char* script;
    // The state a moment later, the screen object that must then be up (or none), and the tries
    // counted.
    std::vector<std::string> states;
    const char* screen;
    int tries;
  } cases[] = {
      {"0 tap /Ui/Menu/Play\n3 tap /Ui/Menu/Play\n6 tap /Ui/Menu/Play\n",
       {"Show Tutorial", "Show Score"}, nullptr, 1},
      {"0 tap /Ui/Menu/Play\n3 tap /Ui/Menu/SettingsOpen\n", {"Show Tutorial", "Show Score"},
       nullptr, 1},
      {"0 tap /Ui/Menu/Play\n3 tap /Ui/Menu/LeaderboardOpen\n", {"Show Tutorial", "Show Score"},
       nullptr, 1},
      {"0 tap /Ui/Menu/Play\n3 tap /Ui/Menu/GarageOpen\n", {"Show Tutorial", "Show Score"},
       nullptr, 1},
      {"0 tap /Ui/Menu/SettingsOpen\n3 tap /Ui/Menu/Play\n", {"Show Settings"}, "/Ui/Settings", 0},
      {"0 tap /Ui/Menu/GarageOpen\n3 tap /Ui/Menu/Play\n", {"Show Garage"}, "/Ui/Garage", 0},
      {"0 tap /Ui/Menu/LeaderboardOpen\n3 tap /Ui/Menu/SettingsOpen\n", {"Show Leaderboard"},
       "/Ui/Leaderboard", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    MenuGame menu;
    menu.Play(c.script, 25);
    std::string state = menu.State();
    EXPECT_NE(std::find(c.states.begin(), c.states.end(), state), c.states.end()) << state;
    EXPECT_EQ(menu.Profile().Tries(), c.tries);
    for (const char* screen : {"/Ui/Settings", "/Ui/Garage", "/Ui/Leaderboard", "/Ui/Menu"}) {
      bool up = c.screen && std::string(c.screen) == screen;
      EXPECT_EQ(menu.Active(screen), up) << screen;
    }
    // Only the screen that opened points the way: a later Play goes to the run.
    engine::Animator& screens = menu.Screens();
    EXPECT_EQ(screens.GetBool("Show Settings"), state == "Show Settings");
    EXPECT_EQ(screens.GetBool("Show Garage"), state == "Show Garage");
    EXPECT_EQ(screens.GetBool("Show Leaderboard"), state == "Show Leaderboard");
  }
}

TEST(InputFlowPlay, ALeaderboardOpenedBeforeATapOnSettingsLeavesPlayGoingToTheRun) {
  MenuGame menu;
  menu.Play("0 tap /Ui/Menu/LeaderboardOpen\n3 tap /Ui/Menu/SettingsOpen\n"
            "30 tap /Ui/Leaderboard/Back\n60 tap /Ui/Menu/Play\n",
            85);
  EXPECT_TRUE(menu.State() == "Show Tutorial" || menu.State() == "Show Score") << menu.State();
  EXPECT_FALSE(menu.Active("/Ui/Settings"));
  EXPECT_EQ(menu.Profile().Tries(), 1);
}

// ---- the back key --------------------------------------------------------------------------

TEST(InputFlowPlay, TheBackKeyBelongsToThePrivacyPageWhileItIsUp) {
  MenuGame menu;
  menu.Play("0 tap /Ui/Menu/SettingsOpen\n30 tap /Ui/Settings/Page1/Privacy\n", 35);
  ASSERT_TRUE(menu.Active("/Ui/Canvas/PrivacyPolicy"));
  struct Step {
    const char* does;
    const char* state;
    bool quits;
  } steps[] = {
      {"closes the page alone", "Show Settings", false},
      {"then closes the settings", "Show Main Menu", false},
      {"then, on the main menu, quits the desktop game", "Show Main Menu", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.does);
    menu.Play("0 keydown Escape\n1 keyup Escape\n", 30);
    EXPECT_FALSE(menu.Active("/Ui/Canvas/PrivacyPolicy"));
    EXPECT_EQ(menu.State(), step.state);
    EXPECT_EQ(menu.game.engine.QuitRequested(), step.quits);
  }
}

// ---- the advert banner ---------------------------------------------------------------------

TEST(InputFlowPlay, TheBannerTakesThePressesThatLandOnIt) {
  struct Case {
    const char* where;
    // Pixels from the left, and below the banner's top edge.
    float x, dy;
    // -1 left, 1 right, 0 not at all.
    int steers;
  } cases[] = {
      {"on the banner, left half", 100, 10, 0},
      {"on the banner, right half", 1180, 10, 0},
      {"just above the banner, left half", 100, -10, -1},
      {"just above the banner, right half", 1180, -10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    MenuGame menu({testing::StandInAdverts});
    auto& adverts = engine::DesktopAdverts::Of(menu.game.engine);
    ASSERT_FALSE(adverts.BannerNames().empty());
    std::optional<engine::DesktopAdverts::PixelRect> banner =
        adverts.BannerRect(adverts.BannerNames().front());
    ASSERT_TRUE(banner) << "the banner is shown by now";
    int height = menu.game.engine.Input().ScreenHeight();
    float top = static_cast<float>(height) - (banner->y + banner->height);
    std::string at = std::to_string(c.x) + " " + std::to_string(top + c.dy);
    // Half a second into the run, the autopilot's last angle has eased back to almost nothing.
    menu.Play("0 tap /Ui/Menu/Play\n", 30);
    auto& steering = menu.game.Get("/Steering").RequireComponent<Steering>();
    ASSERT_FALSE(steering.AiEnabled());
    ASSERT_LT(std::abs(steering.Angle()), 2.0f);
    menu.Play("0 press " + at + "\n6 release " + at + "\n", 6);
    float angle = steering.Angle();
    if (c.steers == 0) {
      EXPECT_LT(std::abs(angle), 2.0f) << "the press reached the steering";
    } else {
      // At least one steering step of 10 degrees the player's way.
      EXPECT_GE(angle * static_cast<float>(c.steers), 9.0f) << angle;
    }
  }
}

}  // namespace
}  // namespace whirlix
