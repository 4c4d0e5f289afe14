#pragma once
// ButtonSettings: the main menu's settings control. A tap leaves the main menu for the settings
// page through the HUD's animator on "/Ui".

#include "engine/core/Component.h"

namespace whirlix {

class ButtonSettings final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
