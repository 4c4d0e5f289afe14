#include "game/driving/SteeringHintLabel.h"

#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"

namespace whirlix {

void SteeringHintLabel::Start() {
  keys = SteeringKeys::From(Engine().Config());
  Update();
}

void SteeringHintLabel::Update() {
  auto& text = GameObject().RequireComponent<engine::TextMesh>();
  std::string hint = SteeringHint(Engine().Input().LastDevice(), keys);
  if (text.Text() != hint) text.SetText(std::move(hint));
}

}  // namespace whirlix
