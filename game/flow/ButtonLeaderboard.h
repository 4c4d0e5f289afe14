#pragma once
// ButtonLeaderboard: the leaderboard control of the main menu. Signed in, a tap opens the
// leaderboard panel; signed out, it starts sign-in again and the panel stays closed (the player
// taps again once signed in).

#include "engine/core/Component.h"

namespace whirlix {

class Global;

class ButtonLeaderboard final : public engine::Component {
 public:
  void Awake() override;
  void OnTapReleased() override;

 private:
  engine::Ref<Global> global;
};

}  // namespace whirlix
