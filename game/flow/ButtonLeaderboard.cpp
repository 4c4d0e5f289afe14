/*
 * Turns a tap on the main menu into a sign-in attempt or a change of animator state, depending on
 * whether the social module reports the player as signed in.
 */
#include "game/flow/ButtonLeaderboard.h"

#include <stdexcept>

#include "engine/animation/Animator.h"
#include "game/app/Global.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"
#include "game/social/Soc.h"

namespace whirlix {

void ButtonLeaderboard::Awake() {
  global = &RequireAt<Global>(World(), "/Global", "ButtonLeaderboard");
}

void ButtonLeaderboard::OnTapReleased() {
  if (!IsShown(*this, Screen::MainMenu)) return;
  Soc* social = global->Social();
  if (!social) throw std::logic_error("ButtonLeaderboard: the root has no module \"Social\"");
  if (!social->IsAuthenticated()) {
    social->Init();
    return;
  }
  auto& screens = RequireAt<engine::Animator>(World(), "/Ui", "ButtonLeaderboard");
  // Set before Play, so the flag is already in place when the controller leaves the hiding state.
  screens.SetBool("Show Leaderboard", true);
  // The controller goes on from there to the leaderboard screen.
  screens.Play("Hide Main Menu");
}

}  // namespace whirlix
