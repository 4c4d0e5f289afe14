#include "game/app/HudSplashScreen.h"

#include "engine/core/Engine.h"
#include "game/ads/Ads.h"

namespace whirlix {

void HudSplashScreen::Start() {
  engine::Application& application = Engine().Application();
  application.SetSleepTimeout(engine::Application::SleepTimeoutNever);
  application.SetTargetFrameRate(TargetFrameRate);
  Ads::Instance(Engine()).ShowBottomBanner();
}

void HudSplashScreen::Update() {
  loadGameAfterSec -= Engine().Time().DeltaTime();
  if (loadGameAfterSec < 0 && !loading) {
    // The load happens at the end of this frame and replaces the splash scene.
    loading = true;
    Engine().LoadScene(loadLevel);
  }
}

}  // namespace whirlix
