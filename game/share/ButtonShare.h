#pragma once
// ButtonShare: the share control of the results screen ("Results/Share", shown after a run with
// at least one ticket). A tap writes the radar photo to the data folder and hands it, with the
// subject "Whirlix" and the store page address, to the device's share sheet. A failure on the
// way is logged and the game carries on; the player sees no message.

#include <string>

#include "engine/core/Component.h"

namespace whirlix {

class ButtonShare final : public engine::Component {
 public:
  void Awake() override;
  void OnTapReleased() override;

  // The game's store page (share.StoreUri in config/game.json), sent as the share text.
  const std::string& StoreUri() const { return storeUri; }

 private:
  std::string storeUri;
};

}  // namespace whirlix
