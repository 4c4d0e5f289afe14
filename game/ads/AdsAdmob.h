#pragma once
// AdsAdmob: the advert provider in use. It talks to the advert bridge of the engine
// (engine::AdvertBridge: AdMob on a phone, the desktop stand-in elsewhere): a smart banner at
// the bottom centre under the instance name "defaultBanner", and interstitials, during which
// all of the game's audio is paused (engine::Audio's global pause) until the bridge reports the
// advert closed.

#include <string>

#include "game/ads/AdsBase.h"

namespace engine {
class AdvertBridge;
}

namespace whirlix {

class AdsAdmob final : public AdsBase {
 public:
  // The banner's instance name on the bridge.
  static constexpr const char* BannerName = "defaultBanner";
  // Used when the configuration has no id: AdMob's published test ids, which serve test
  // adverts to anyone.
  static constexpr const char* TestAppId = "ca-app-pub-3940256099942544~3347511713";
  static constexpr const char* TestBannerUid = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* TestInterstitialUid = "ca-app-pub-3940256099942544/1033173712";

  // Reads the ids from the configuration.
  void Awake() override;

  // Initialises the bridge with its defaults and removes any "defaultBanner".
  void Init() override;
  // Asks for the banner and answers true at once.
  bool ShowBanner() override;
  void HideBanner() override;
  bool IsBannerVisible() const override { return bannerVisible; }
  // Asks for an interstitial unless one is ready, and subscribes the event handler once more
  // with every request.
  void CacheInterstitial() override;
  // False when none is ready; otherwise pauses the game's audio and shows it.
  bool ShowInterstitial() override;

  // The AdMob ids, configuration ("ads.AppId", "ads.bannerUid", "ads.interstitialUid"),
  // read when the component wakes. AppId is kept for the application package (how it reaches
  // AdMob is the platform's business); no call here passes it.
  std::string AppId = TestAppId;
  std::string bannerUid = TestBannerUid;
  std::string interstitialUid = TestInterstitialUid;

 private:
  engine::AdvertBridge& Bridge() const;
  // Logs "<event> : <message>"; the closed event lifts the audio pause.
  void OnInterstitialEvent(const std::string& eventName, const std::string& message);

  bool bannerVisible = false;
};

}  // namespace whirlix
