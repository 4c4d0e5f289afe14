#include "game/garage/ButtonGarageBuyVirtual.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/flow/Screens.h"
#include "game/garage/Garage.h"
#include "game/garage/GarageControl.h"
#include "game/profile/UserData.h"
#include "game/util/SceneLookup.h"

namespace whirlix {
namespace {

constexpr std::string_view Who = "ButtonGarageBuyVirtual";

}  // namespace

void ButtonGarageBuyVirtual::Awake() {
  global = &RequireAt<Global>(World(), "/Global", Who);
  garage = &RequireAt<Garage>(World(), "/Garage", Who);
  RequireChild(GameObject(), "Count")
      .RequireComponent<engine::TextMesh>()
      .SetText(std::to_string(coins));
}

void ButtonGarageBuyVirtual::Update() {
  // The garage stays drawn while it closes; a second back key then does nothing.
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape) && IsShown(*this, Screen::Garage))
    HideGarage(RequireAt<engine::Animator>(World(), "/Ui", Who), *garage, false);
}

void ButtonGarageBuyVirtual::OnTapReleased() {
  if (!IsShown(*this, Screen::Garage)) return;
  UserData& profile = *global->UserData();
  // Refused silently: no message, no sound.
  if (!profile.SpendCoins(coins)) return;
  RequireAt<engine::TextMesh>(World(), "/Ui/Coins/Count", Who)
      .SetText(std::to_string(profile.Coins()));
  // This control is removed at the end of the frame; the select control takes its place.
  garage->UnlockCurrentlySelected();
  // Stored now rather than at the next pause or quit: a crash right after buying would lose the
  // car and the coins.
  profile.SaveAll();
  global->RequireAudioMgr().PlaySound("Shutter");
}

}  // namespace whirlix
