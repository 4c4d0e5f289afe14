#pragma once
// ButtonSettingsCredits: the settings page's credits control; a tap brings the credits page in.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
}

namespace whirlix {

class ButtonSettingsCredits final : public engine::Component {
 public:
  void Start() override;
  void OnTapReleased() override;

 private:
  // The animator of "/Ui".
  engine::Ref<engine::Animator> animator;
};

}  // namespace whirlix
