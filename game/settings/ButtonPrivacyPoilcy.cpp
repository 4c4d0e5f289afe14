#include "game/settings/ButtonPrivacyPoilcy.h"

#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "game/ads/Ads.h"
#include "game/flow/Screens.h"
#include "game/settings/HudCanvas.h"

namespace whirlix {

void ButtonPrivacyPoilcy::OnTapReleased() {
  // On a page at rest (the settings page holds it), never while screens change.
  Screen shown = ShownScreen(*this);
  if (shown != Screen::Settings && shown != Screen::MainMenu) return;
  Ads::Instance(Engine()).HideBottomBanner();
  HudCanvas::HudCamera(World()).SetEnabled(false);
  if (!privacyPage) {
    throw std::logic_error("object \"" + GameObject().Path() +
                           "\": ButtonPrivacyPoilcy has no privacyPage");
  }
  privacyPage->SetActive(true);
  // The page is the topmost screen the player sees: the keys and touches are its own from now
  // until the end of the frame it closes in, whatever closes it. Its close control reads the
  // back key from the unheld input.
  engine::Ref<engine::GameObject> page = privacyPage;
  Engine().Input().HoldWhile(page.Get(), [page] {
    const engine::GameObject* shown = page.Get();
    return shown && shown->ActiveInHierarchy();
  });
}

}  // namespace whirlix
