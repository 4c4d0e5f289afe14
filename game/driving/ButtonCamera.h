#pragma once
// ButtonCamera: a HUD button; each tap switches to the next camera under "Cameras".

#include "engine/core/Component.h"

namespace whirlix {

class ButtonCamera final : public engine::Component {
 public:
  void OnTapReleased() override;
  int CurrentCamera() const { return currCamera; }

 private:
  // Index of the active child of "Cameras"; the group starts with its first child active.
  int currCamera = 0;
};

}  // namespace whirlix
