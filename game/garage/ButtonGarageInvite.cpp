/*
 * Finds the garage once in Awake and keeps the reference for the back key, which Update polls each
 * frame; a tap reaches OnClickInvite only while the garage screen is shown.
 */
#include "game/garage/ButtonGarageInvite.h"

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/flow/Screens.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageControl.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

constexpr std::string_view Who = "ButtonGarageInvite";

}  // namespace

void ButtonGarageInvite::Awake() {
  garage = &RequireAt<Garage>(World(), "/Garage", Who);
}

void ButtonGarageInvite::Update() {
  // The garage stays drawn while it closes; a second back key then does nothing.
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape) && IsShown(*this, Screen::Garage))
    HideGarage(RequireAt<engine::Animator>(World(), "/Ui", Who), *garage, false);
}

void ButtonGarageInvite::OnTapReleased() {
  // A tap that lands while another screen is shown ends here, so nothing is logged for it.
  if (!IsShown(*this, Screen::Garage)) return;
  OnClickInvite();
}

void ButtonGarageInvite::OnClickInvite() {
  engine::Log::Info("", "Sending an invitation...");
}

}  // namespace whirlix
