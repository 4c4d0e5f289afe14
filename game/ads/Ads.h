#pragma once
// Ads: the single entry point to adverts. A lazily made singleton on an object of its own,
// "Ads", kept across scene loads, that hands every request to a list of providers (AdsBase) in
// rotation order, moving on to the next provider when one cannot serve. The one provider in use
// is AdsAdmob.
//
// With the master switch off every operation but Init, Instance and Enabled does nothing. The
// switch is off from the first Instance unless the configuration's "ads.enabled" is true: no
// advert network serves a desktop or a browser, so players see no stand-in there; tests and
// `--set ads.enabled=true` turn the desktop stand-in on.
//
// Enabled()/SetEnabled(bool) are that master switch and hide the component's own flag of the
// same name, which stays reachable as engine::Component::Enabled().

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/ads/AdsBase.h"

namespace engine {
class Engine;
}

namespace whirlix {

class Ads final : public engine::Component {
 public:
  // The singleton: made on first use (the object "Ads", kept across loads, Init with true).
  static Ads& Instance(engine::Engine& engine);
  // The singleton when this engine has made it, else null; makes nothing.
  static Ads* Find(engine::Engine& engine);

  // Sets the switch; when true, builds the provider list (one new AdsAdmob on this object) and
  // initialises every provider. Always answers true.
  bool Init(bool enabled);
  // Through the first provider, from bannerIdx on, that takes it; nothing while the current
  // banner provider shows one.
  void ShowBottomBanner();
  // Hides the banner and moves the rotation on: the next banner is asked of the next provider.
  void HideBottomBanner();
  bool IsBannerVisible() const;
  // Through the first provider, from interIdx on, that takes it.
  void ShowInterstitial();
  // Asks the current interstitial provider to load one.
  void CacheInterstitial();

  bool Enabled() const { return adsEnabled; }
  // On: Init with true again (a fresh provider list with a new AdsAdmob). Off: the banner
  // provider hides its banner; the index does not move.
  void SetEnabled(bool value);

  // ---- for the state dump and tests ----------------------------------------------------------
  int BannerIdx() const { return bannerIdx; }
  int InterIdx() const { return interIdx; }
  const std::vector<engine::Ref<AdsBase>>& Providers() const { return ads; }
  bool BannerVisible() const { return IsBannerVisible(); }
  // ShowInterstitial calls so far, served or not.
  int InterstitialRequests() const { return interstitialRequests; }
  // CacheInterstitial has reached a provider.
  bool InterstitialCached() const { return interstitialCached; }
  // The engine's advert bridge covers the screen with an interstitial now.
  bool InterstitialShowing() const;
  // Replaces the provider list (components the test added to this object), for tests of the
  // rotation with more than one provider.
  void UseProvidersForTests(std::vector<AdsBase*> providers);

 private:
  // The next index of the rotation, wrapping from the list's length to 0.
  int Next(int index) const;

  static engine::Ref<Ads> instance;
  std::vector<engine::Ref<AdsBase>> ads;
  int bannerIdx = 0;
  int interIdx = 0;
  bool adsEnabled = false;
  int interstitialRequests = 0;
  bool interstitialCached = false;
};

}  // namespace whirlix
