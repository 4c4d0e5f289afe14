#include "game/flow/ButtonLeaderboardBack.h"

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/flow/Screens.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonLeaderboardBack::Start() {
  animator = &RequireAt<engine::Animator>(World(), "/Ui", "ButtonLeaderboardBack");
}

void ButtonLeaderboardBack::Update() {
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape)) OnTapReleased();
}

void ButtonLeaderboardBack::OnTapReleased() {
  // The panel stays drawn while it leaves; a second press then does nothing.
  if (ShownScreen(*animator) == Screen::Leaderboard) PerformHiding();
}

void ButtonLeaderboardBack::PerformHiding() {
  animator->SetBool("Show Leaderboard", false);
  animator->Play("Hide Leaderboard");
}

}  // namespace whirlix
