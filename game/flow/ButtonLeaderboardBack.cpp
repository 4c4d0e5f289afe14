#include "game/flow/ButtonLeaderboardBack.h"

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "game/util/SceneLookup.h"

namespace whirlix {

void ButtonLeaderboardBack::Start() {
  animator = &RequireAt<engine::Animator>(World(), "/Ui", "ButtonLeaderboardBack");
}

void ButtonLeaderboardBack::Update() {
  if (Engine().Input().GetKeyDown(engine::KeyCode::Escape)) PerformHiding();
}

void ButtonLeaderboardBack::OnTapReleased() {
  PerformHiding();
}

void ButtonLeaderboardBack::PerformHiding() {
  animator->SetBool("Show Leaderboard", false);
  animator->Play("Hide Leaderboard");
}

}  // namespace whirlix
