#include "game/ads/AdsAdmob.h"

#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdvertBridge.h"

namespace whirlix {

void AdsAdmob::Awake() {
  const engine::Config& config = Engine().Config();
  AppId = config.GetString("ads.AppId", TestAppId);
  bannerUid = config.GetString("ads.bannerUid", TestBannerUid);
  interstitialUid = config.GetString("ads.interstitialUid", TestInterstitialUid);
}

engine::AdvertBridge& AdsAdmob::Bridge() const {
  return engine::AdvertBridge::Of(Engine());
}

void AdsAdmob::Init() {
  Bridge().Initialize({});
  HideBanner();
}

bool AdsAdmob::ShowBanner() {
  Bridge().ShowBannerRelative(bannerUid, engine::AdSize::SmartBanner,
                              engine::AdPosition::BottomCenter, 0, BannerName);
  bannerVisible = true;
  return true;
}

void AdsAdmob::HideBanner() {
  Bridge().RemoveBanner(BannerName);
  bannerVisible = false;
}

void AdsAdmob::CacheInterstitial() {
  engine::AdvertBridge& bridge = Bridge();
  if (bridge.IsInterstitialReady()) return;
  bridge.LoadInterstitial(interstitialUid);
  // One more subscription with every request, as the rotation has always done: two requests
  // before an advert is ready log each later event twice.
  bridge.SubscribeInterstitialEvents([self = engine::Ref<AdsAdmob>(this)](
                                         const std::string& eventName, const std::string& message) {
    if (AdsAdmob* provider = self.Get()) provider->OnInterstitialEvent(eventName, message);
  });
}

bool AdsAdmob::ShowInterstitial() {
  engine::AdvertBridge& bridge = Bridge();
  if (!bridge.IsInterstitialReady()) return false;
  // Music and effects hold where they are until the advert is closed.
  engine::Audio::Of(Engine()).SetPaused(true);
  bridge.ShowInterstitial();
  return true;
}

void AdsAdmob::OnInterstitialEvent(const std::string& eventName, const std::string& message) {
  engine::Log::Info("", eventName + " : " + message);
  if (eventName == engine::AdEvents::Closed) engine::Audio::Of(Engine()).SetPaused(false);
}

}  // namespace whirlix
