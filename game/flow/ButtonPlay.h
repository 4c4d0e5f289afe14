#pragma once
// ButtonPlay: the play control of the main menu. A tap starts a run: the main menu leaves (to
// the tutorial in the first runs), the platform and the HUD are reset, and the player steers
// from now on.

#include "engine/core/Component.h"

namespace whirlix {

class Global;
class Steering;
class Ui;

class ButtonPlay final : public engine::Component {
 public:
  void Start() override;
  void OnTapReleased() override;

 private:
  engine::Ref<Global> global;
  engine::Ref<Ui> ui;
  engine::Ref<Steering> steering;
};

}  // namespace whirlix
