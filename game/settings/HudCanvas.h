#pragma once
// HudCanvas: on the object that carries the privacy page as its child "PrivacyPolicy".
// OnClickClosePrivacyPolicy, for the page's close control, closes the page and brings the
// banner and the HUD back.

#include "engine/core/Component.h"

namespace whirlix {

class HudCanvas final : public engine::Component {
 public:
  void OnClickClosePrivacyPolicy();
};

}  // namespace whirlix
