#pragma once
// ButtonSettingsSfx: the sound-effect switch of the settings page. A tap flips the audio
// manager's effect switch, copies the applied value into the profile and shows it in the
// switch's own text mesh: "SfX oN" or "SfX off".

#include "engine/core/Component.h"

namespace whirlix {

class ButtonSettingsSfx final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
