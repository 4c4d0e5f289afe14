#pragma once
// ButtonLeaderboardBack: closes the leaderboard panel, on a tap or on the back key. It polls the
// key whenever it is active; the controller keeps the panel inactive while it is not shown.

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace whirlix {

class ButtonLeaderboardBack final : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnTapReleased() override;

  void PerformHiding();

 private:
  engine::Ref<engine::Animator> animator;
};

}  // namespace whirlix
