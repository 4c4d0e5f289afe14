#pragma once
// ButtonGarage: the garage control of the main menu. A tap moves the main menu out towards the
// garage screen and opens the garage. It keeps nothing: what it needs is looked up at the tap.

#include "engine/core/Component.h"

namespace whirlix {

class ButtonGarage final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
