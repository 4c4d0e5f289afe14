#pragma once
// SteeringHintLabel: on the run's tutorial hint ("/Ui/Tutorial/Hint"), keeps its TextMesh
// naming the controls of the device the player used last (SteeringHint): the touch halves, a
// pad's d-pad and stick, or the steering keys of the configuration. It follows a switch of
// device at once, while the hint shows.

#include <optional>

#include "engine/core/Component.h"
#include "engine/input/Input.h"
#include "game/driving/SteeringKeys.h"

namespace whirlix {

class SteeringHintLabel final : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  SteeringKeys keys;
  std::optional<engine::InputDevice> shown;  // the device the text names
};

}  // namespace whirlix
