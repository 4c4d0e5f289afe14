#pragma once
// ButtonSettingsBack: the back control of the settings and credits pages. A tap, or the back
// key, leaves the credits page for the settings page, or closes the settings page. In any other
// state of the HUD it does nothing, so the key stays with the other screens' controls.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Animator;
}

namespace whirlix {

class ButtonSettingsBack final : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnTapReleased() override;

 private:
  void Back();

  // The animator of "/Ui".
  engine::Ref<engine::Animator> animator;
};

}  // namespace whirlix
