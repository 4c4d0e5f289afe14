#pragma once
// ButtonSettingsMusic: the music switch of the settings page. A tap flips the audio manager's
// music switch, copies the applied value into the profile and shows it in the switch's own
// text mesh: "mUSIC oN" or "mUSIC off".

#include "engine/core/Component.h"

namespace whirlix {

class ButtonSettingsMusic final : public engine::Component {
 public:
  void OnTapReleased() override;
};

}  // namespace whirlix
