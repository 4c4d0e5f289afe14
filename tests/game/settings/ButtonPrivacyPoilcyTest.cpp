/*
 * Follows the hand-over between the HUD and the privacy page: the button's tap handler hides the
 * banner, disables the camera on "/Ui" and activates the page, and the close handler on "/Canvas"
 * sets all three back. The tests call both handlers directly and read the result from Ads, the
 * camera and the page object.
 */
#include "game/settings/ButtonPrivacyPoilcy.h"

#include <gtest/gtest.h>

#include "SettingsScene.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {
namespace {

using testing::SettingsScene;

TEST(ButtonPrivacyPoilcy, PageCoversTheHudWithoutBannerUntilClosed) {
  SettingsScene scene({}, {testing::StandInAdverts});
  Ads& ads = Ads::Instance(scene.game.engine);
  auto& hudCamera = scene.Get<engine::Camera>("/Ui");
  engine::GameObject& page = scene.Object("/Canvas/PrivacyPolicy");
  ASSERT_TRUE(ads.BannerVisible());
  ASSERT_FALSE(page.ActiveInHierarchy());

  scene.Get<ButtonPrivacyPoilcy>("/Ui/Menu/Privacy").OnTapReleased();
  EXPECT_FALSE(ads.BannerVisible());
  EXPECT_FALSE(hudCamera.IsActiveAndEnabled()) << "the HUD is neither drawn nor tapped";
  EXPECT_TRUE(page.ActiveInHierarchy());
  // The camera has to stay disabled over later frames too, not just right after the tap.
  scene.game.RunFrames(2);
  EXPECT_FALSE(hudCamera.IsActiveAndEnabled());

  scene.Get<HudCanvas>("/Canvas").OnClickClosePrivacyPolicy();
  EXPECT_TRUE(ads.BannerVisible());
  EXPECT_TRUE(hudCamera.IsActiveAndEnabled());
  EXPECT_FALSE(page.ActiveInHierarchy());
}

TEST(ButtonPrivacyPoilcy, CloseWithoutOpenStillBringsBannerAndHudBack) {
  SettingsScene scene({}, {testing::StandInAdverts});
  Ads& ads = Ads::Instance(scene.game.engine);
  auto& hudCamera = scene.Get<engine::Camera>("/Ui");
  // Puts banner and camera in the hidden state with the page never opened, so closing cannot
  // depend on anything a tap saved.
  ads.HideBottomBanner();
  hudCamera.SetEnabled(false);
  scene.Get<HudCanvas>("/Canvas").OnClickClosePrivacyPolicy();
  EXPECT_TRUE(ads.BannerVisible());
  EXPECT_TRUE(hudCamera.IsActiveAndEnabled());
  EXPECT_FALSE(scene.Object("/Canvas/PrivacyPolicy").ActiveInHierarchy());
}

}  // namespace
}  // namespace whirlix
