/*
 * Shows the rate pop-up on the results screen and taps it. One tap marks the profile as rated,
 * opens the configured store page and sends the HUD to the main menu. The second test carries the
 * rated mark into another run over the same folder.
 */
#include "game/settings/PopUpRate.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

// The pop-up as the HUD's game over shows it: on the results screen, its object activated.
PopUpRate& OfferedPopUp(SettingsScene& scene) {
  scene.Hud().Play("Show Results");
  scene.Object("/Ui/Results/BottomPopUp/PopUpRate").SetActive(true);
  scene.game.RunFrames(1);
  return scene.Get<PopUpRate>("/Ui/Results/BottomPopUp/PopUpRate");
}

TEST(PopUpRate, TapRatesOpensTheStorePageAndReturnsToTheMainMenu) {
  SettingsScene scene;
  PopUpRate& popUp = OfferedPopUp(scene);
  ASSERT_FALSE(scene.Profile().Rated());
  popUp.OnTapReleased();
  EXPECT_TRUE(scene.Profile().Rated());
  const std::string store = scene.game.engine.Config().GetString("popUpRate.StoreURL");
  EXPECT_EQ(popUp.StoreURL(), store);
  EXPECT_TRUE(store.starts_with("https://play.google.com/store/apps/details?id=")) << store;
  EXPECT_EQ(scene.platform->opened, std::vector<std::string>{store});
  // No frame has run since the tap, so the change of state cannot wait for the controller's next
  // update.
  EXPECT_EQ(scene.HudState(), "Show Main Menu") << "in the same tap";
}

TEST(PopUpRate, RatedProfileIsNotOfferedThePopUpAfterARestart) {
  testing::TempDir dataDir;
  {
    SettingsScene first(dataDir.Path());
    // Ten tries are the fewest at which an unrated profile is offered the pop-up.
    for (int run = 0; run < 10; ++run) first.Profile().IncreaseTries();
    ASSERT_TRUE(first.Profile().ShouldRateBeDisplayed());
    OfferedPopUp(first).OnTapReleased();
    EXPECT_FALSE(first.Profile().ShouldRateBeDisplayed());
    // The pause writes the profile to the folder before the second scene loads it.
    first.game.engine.SetPaused(true);
  }
  SettingsScene second(dataDir.Path());
  EXPECT_TRUE(second.Profile().Rated());
  EXPECT_EQ(second.Profile().Tries(), 10);
  EXPECT_FALSE(second.Profile().ShouldRateBeDisplayed());
}

}  // namespace
}  // namespace whirlix
