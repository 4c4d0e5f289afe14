#pragma once
// HudCanvas: on the object that carries the privacy page as its child "PrivacyPolicy".
// OnClickClosePrivacyPolicy, for the page's close control, closes the page and brings the
// banner and the HUD back.

#include "engine/core/Component.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

namespace whirlix {

class HudCanvas final : public engine::Component {
 public:
  void OnClickClosePrivacyPolicy();
  // The camera that draws the HUD (on "/Ui" or its child "Camera"): switched off, it takes no
  // taps, which is how the privacy page keeps the HUD's controls from answering beneath it.
  static engine::Camera& HudCamera(engine::World& world);
};

}  // namespace whirlix
