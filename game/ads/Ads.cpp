#include "game/ads/Ads.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace whirlix {
namespace {
engine::Ref<Ads> instance;
}

Ads& Ads::Instance(engine::Engine& engine) {
  if (Ads* existing = instance.Get(); existing && existing->World().EngineOrNull() == &engine) {
    return *existing;
  }
  engine::GameObject& holder = engine.World().CreateObject("Ads");
  engine.World().DontDestroyOnLoad(holder);
  Ads& made = holder.AddComponent<Ads>();
  instance = &made;
  return made;
}

void Ads::ShowBottomBanner() { bannerVisible = true; }

void Ads::HideBottomBanner() { bannerVisible = false; }

void Ads::CacheInterstitial() { interstitialCached = true; }

void Ads::ShowInterstitial() {
  ++interstitialRequests;
  engine::Log::Info("ads", "interstitial requested");
}

}  // namespace whirlix
