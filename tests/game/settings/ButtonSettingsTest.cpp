/*
 * Walks the HUD's state machine through the main menu, settings and credits, using the buttons and
 * the back key. The bool parameter "Show Settings" records where the controller is heading, while
 * the current state says which page move is running. Buttons start a move at once, and SettleHud
 * lets the controller finish it, so tests check the state both before and after settling.
 */
#include "game/settings/ButtonSettings.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"
#include "game/settings/ButtonSettingsBack.h"
#include "game/settings/ButtonSettingsCredits.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

TEST(ButtonSettings, TapLeavesTheMainMenuForTheSettingsPage) {
  SettingsScene scene;
  ASSERT_EQ(scene.HudState(), "Show Main Menu");
  scene.Get<ButtonSettings>("/Ui/Menu/Settings").OnTapReleased();
  EXPECT_TRUE(scene.Hud().GetBool("Show Settings"));
  EXPECT_EQ(scene.HudState(), "Hide Main Menu");
  scene.SettleHud();
  EXPECT_EQ(scene.HudState(), "Show Settings") << "the parameter leads the controller there";
  EXPECT_TRUE(scene.Object("/Ui/Settings/Page1").ActiveInHierarchy());
}

// Back closes the settings from the page itself, or while the credits are leaving, and clears the
// parameter. From the credits it only leaves them and keeps the parameter set. In the other states
// it does nothing, so state and parameter stay as the row set them.
TEST(ButtonSettingsBack, TapOrBackKeyByHudState) {
  struct Case {
    const char* state;
    const char* after;
    bool showSettingsAfter;
  } cases[] = {
      {"Show Settings", "Hide Settings", false},  {"Hide Credits", "Hide Settings", false},
      {"Show Credits", "Hide Credits", true},     {"Hide Settings", "Hide Settings", true},
      {"Show Main Menu", "Show Main Menu", true}, {"Hide Main Menu", "Hide Main Menu", true},
      {"Show Results", "Show Results", true},
  };
  SettingsScene scene;
  auto& back = scene.Get<ButtonSettingsBack>("/Ui/Settings/Back");
  for (bool byKey : {false, true}) {
    for (auto [state, after, showSettingsAfter] : cases) {
      SCOPED_TRACE(std::string(state) + (byKey ? ", back key" : ", tap"));
      // Set again for every row, because rows that close the settings clear it and the scene is
      // shared by all of them.
      scene.Hud().SetBool("Show Settings", true);
      scene.Hud().Play(state);
      if (byKey) {
        scene.Press(engine::KeyCode::Escape);
      } else {
        back.OnTapReleased();
      }
      EXPECT_EQ(scene.HudState(), after);
      EXPECT_EQ(scene.Hud().GetBool("Show Settings"), showSettingsAfter);
    }
  }
}

TEST(ButtonSettingsCredits, CreditsOpenAndTwoBacksCloseTheSettings) {
  SettingsScene scene;
  scene.Get<ButtonSettings>("/Ui/Menu/Settings").OnTapReleased();
  scene.SettleHud();
  ASSERT_EQ(scene.HudState(), "Show Settings");

  scene.Get<ButtonSettingsCredits>("/Ui/Settings/Page1/Credits").OnTapReleased();
  EXPECT_EQ(scene.HudState(), "Show Credits");
  EXPECT_TRUE(scene.Object("/Ui/Settings/Page2").ActiveInHierarchy());

  scene.Press(engine::KeyCode::Escape);
  EXPECT_EQ(scene.HudState(), "Hide Credits") << "the first Back leaves the credits only";
  // The parameter is still set, so the controller returns to the settings page instead of the main
  // menu.
  scene.SettleHud();
  EXPECT_EQ(scene.HudState(), "Show Settings");
  EXPECT_TRUE(scene.Hud().GetBool("Show Settings"));

  scene.Press(engine::KeyCode::Escape);
  EXPECT_EQ(scene.HudState(), "Hide Settings");
  EXPECT_FALSE(scene.Hud().GetBool("Show Settings"));
  scene.SettleHud();
  EXPECT_EQ(scene.HudState(), "Show Main Menu");
  EXPECT_TRUE(scene.Object("/Ui/Menu").ActiveInHierarchy());
}

}  // namespace
}  // namespace whirlix
