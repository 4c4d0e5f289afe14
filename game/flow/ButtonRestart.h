#pragma once
// ButtonRestart: the restart control of the results screen. A tap while the results are up
// begins a new run at once, without going back to the main menu and without an advert.

#include "engine/core/Component.h"

namespace whirlix {

class ButtonRestart final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
