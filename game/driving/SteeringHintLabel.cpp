#include "game/driving/SteeringHintLabel.h"

#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"

namespace whirlix {

void SteeringHintLabel::Start() {
  keys = SteeringKeys::From(Engine().Config());
  Update();
}

void SteeringHintLabel::Update() {
  // The text is built only when the device changes, so a frame allocates nothing.
  const engine::InputDevice device = Engine().Input().LastDevice();
  if (shown == device) return;
  shown = device;
  GameObject().RequireComponent<engine::TextMesh>().SetText(SteeringHint(device, keys));
}

}  // namespace whirlix
