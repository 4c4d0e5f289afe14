#pragma once
// Ads: the advert singleton. It is made on first use, on an object of its own that is kept
// across scene loads. This outline keeps the banner and interstitial state; the advert
// providers come with the advert bridge.

#include "engine/core/Component.h"

namespace engine {
class Engine;
}

namespace whirlix {

class Ads final : public engine::Component {
 public:
  // The one instance, made (on the object "Ads") the first time it is asked for.
  static Ads& Instance(engine::Engine& engine);

  void ShowBottomBanner();
  void HideBottomBanner();
  void CacheInterstitial();
  // Asks for the full-screen advert; until the advert bridge shows it, the request is counted.
  // Asks for the interstitial to be shown (logged, for the record of a session).
  void ShowInterstitial();
  int InterstitialRequests() const { return interstitialRequests; }
  bool BannerVisible() const { return bannerVisible; }
  bool InterstitialCached() const { return interstitialCached; }
  bool InterstitialShowing() const { return interstitialShowing; }

 private:
  bool bannerVisible = false;
  bool interstitialCached = false;
  bool interstitialShowing = false;
  int interstitialRequests = 0;
};

}  // namespace whirlix
