#pragma once
// ButtonLink: a link button; a tap opens the address set on it in the scene.

#include <string>

#include "engine/core/Component.h"

namespace whirlix {

class ButtonLink final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("url", url); }
  void OnTapReleased() override;

  std::string url;
};

}  // namespace whirlix
