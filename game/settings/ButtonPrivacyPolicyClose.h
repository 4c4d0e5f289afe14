#pragma once
// ButtonPrivacyPolicyClose: the privacy page's close control; it hands the tap to the HudCanvas
// that holds the page. The page is the topmost screen while it is up, so the back key is its
// own too and closes it (the page holds the input from the game, see ButtonPrivacyPoilcy).

#include "engine/core/Component.h"

namespace whirlix {

class ButtonPrivacyPolicyClose final : public engine::Component {
 public:
  void Update() override;
  void OnTapReleased() override;
};

}  // namespace whirlix
