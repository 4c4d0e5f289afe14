#pragma once
// ButtonPrivacyPoilcy: the privacy-policy button. A tap hides the bottom banner, switches off
// the HUD's camera on "/Ui" (so the HUD is neither drawn nor tapped) and shows the privacy
// page, which holds the input from the game until it closes (its close control, or the back
// key); HudCanvas closes it again.

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

namespace whirlix {

class ButtonPrivacyPoilcy final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override { visitor.Field("privacyPage", privacyPage); }
  void OnTapReleased() override;

  // The page: the child "PrivacyPolicy" of the HudCanvas's object.
  engine::Ref<engine::GameObject> privacyPage;
};

}  // namespace whirlix
