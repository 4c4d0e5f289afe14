#include "game/flow/ButtonMenu.h"

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/ads/Ads.h"
#include "game/util/SceneLookup.h"
#include "game/flow/Screens.h"
#include "game/flow/Ui.h"

namespace whirlix {

void ButtonMenu::Start() {
  ui = &RequireAt<Ui>(World(), "/Ui", "ButtonMenu");
  animator = &ui->GameObject().RequireComponent<engine::Animator>();
}

void ButtonMenu::Update() {
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape)) Execute();
}

void ButtonMenu::OnTapReleased() {
  Execute();
}

void ButtonMenu::Execute() {
  const std::string& state = animator->CurrentStateName();
  if (state != "Show Results" && state != "Show Video Ads" && state != "Put Photo Inside") return;
  // Not in the crash's beat, before the card is in: the back key then waits for the card.
  if (ShownScreen(*animator) != Screen::Results) return;
  ui->HideResults(true);
  Ads::Instance(Engine()).ShowInterstitial();
}

}  // namespace whirlix
