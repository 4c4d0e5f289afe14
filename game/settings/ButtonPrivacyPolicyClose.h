#pragma once
// ButtonPrivacyPolicyClose: the privacy page's close control; it hands the tap to the HudCanvas
// that holds the page.

#include "engine/core/Component.h"

namespace whirlix {

class ButtonPrivacyPolicyClose final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
