#pragma once
// AdsBase: an advert provider of the rotation that Ads runs. Each operation answers whether the
// provider could serve; the base serves everything by showing nothing, so that a provider only
// overrides what it really offers.

#include "engine/core/Component.h"

namespace whirlix {

class AdsBase : public engine::Component {
 public:
  // In the order of the table of virtual operations.
  virtual void Init() {}
  // True when the provider took the request (whether an advert then loads is not awaited).
  virtual bool ShowBanner() { return true; }
  virtual void HideBanner() {}
  virtual bool IsBannerVisible() const { return false; }
  virtual void CacheInterstitial() {}
  // True when the provider took the request; false sends it on to the next provider.
  virtual bool ShowInterstitial() { return true; }
};

}  // namespace whirlix
