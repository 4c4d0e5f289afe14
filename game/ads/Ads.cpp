#include "game/ads/Ads.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/AdvertBridge.h"
#include "game/ads/AdsAdmob.h"

namespace whirlix {

engine::Ref<Ads> Ads::instance;

Ads& Ads::Instance(engine::Engine& engine) {
  // A singleton of another engine's world (tests run many) is no singleton of this one.
  if (Ads* existing = instance.Get(); existing && existing->World().EngineOrNull() == &engine) {
    return *existing;
  }
  engine::GameObject& holder = engine.World().CreateObject("Ads");
  Ads& made = holder.AddComponent<Ads>();
  instance = &made;
  engine.World().DontDestroyOnLoad(holder);
  made.Init(true);
  // No advert network serves the builds we make (a desktop, a browser): players see no
  // stand-in unless the configuration asks for one.
  if (!engine.Config().GetBool("ads.enabled", false)) made.SetEnabled(false);
  return made;
}

Ads* Ads::Find(engine::Engine& engine) {
  Ads* existing = instance.Get();
  return existing && existing->World().EngineOrNull() == &engine ? existing : nullptr;
}

bool Ads::Init(bool enabled) {
  adsEnabled = enabled;
  if (!enabled) return true;
  ads.clear();
  ads.emplace_back(&GameObject().AddComponent<AdsAdmob>());
  // Both indices outlive a rebuild of the list. An index of 2 left from three providers would
  // point past a list of one, so it goes back to 0.
  if (bannerIdx >= static_cast<int>(ads.size())) bannerIdx = 0;
  if (interIdx >= static_cast<int>(ads.size())) interIdx = 0;
  for (const engine::Ref<AdsBase>& provider : ads) provider->Init();
  return true;
}

int Ads::Next(int index) const {
  int next = index + 1;
  return next == static_cast<int>(ads.size()) ? 0 : next;
}

void Ads::ShowBottomBanner() {
  if (!adsEnabled || ads.empty() || IsBannerVisible()) return;
  int start = bannerIdx;
  do {
    // With three providers and a start of 1, the order asked is 1, 2, 0; if all refuse, bannerIdx
    // is back at 1 and the loop ends.
    if (ads[bannerIdx]->ShowBanner()) return;  // bannerIdx stays on the one that serves
    bannerIdx = Next(bannerIdx);
  } while (bannerIdx != start);
}

void Ads::HideBottomBanner() {
  if (!adsEnabled || ads.empty() || !IsBannerVisible()) return;
  ads[bannerIdx]->HideBanner();
  // With a single provider, Next(0) wraps to 0, so the same one is asked again.
  bannerIdx = Next(bannerIdx);
}

bool Ads::IsBannerVisible() const {
  if (!adsEnabled || ads.empty()) return false;
  return ads[bannerIdx]->IsBannerVisible();
}

void Ads::ShowInterstitial() {
  // For the record of a session: every request, whether an advert is then shown or not.
  ++interstitialRequests;
  engine::Log::Info("ads", "interstitial requested");
  if (!adsEnabled || ads.empty()) return;
  int start = interIdx;
  do {
    if (ads[interIdx]->ShowInterstitial()) return;
    interIdx = Next(interIdx);
  } while (interIdx != start);
}

void Ads::CacheInterstitial() {
  if (!adsEnabled || ads.empty()) return;
  ads[interIdx]->CacheInterstitial();
  interstitialCached = true;
}

void Ads::SetEnabled(bool value) {
  adsEnabled = value;
  if (value) {
    Init(true);
  } else if (!ads.empty()) {
    // Calls the provider directly because HideBottomBanner returns at once when adsEnabled is
    // false, which it already is here.
    ads[bannerIdx]->HideBanner();
  }
}

void Ads::UseProvidersForTests(std::vector<AdsBase*> providers) {
  ads.assign(providers.begin(), providers.end());
  bannerIdx = interIdx = 0;
}

bool Ads::InterstitialShowing() const {
  const engine::AdvertBridge* bridge = engine::AdvertBridge::Find(Engine());
  return bridge && bridge->IsInterstitialShowing();
}

}  // namespace whirlix
