#pragma once
// ButtonMenu: the back-to-menu control of the results screen, also reached by the back key. The
// results give way to the main menu and an interstitial advert is requested. The crashed car,
// the slow platform and the switched-off autopilot stay as they are until the next run.

#include "engine/core/Component.h"

namespace engine {
class Animator;
}

namespace whirlix {

class Ui;

class ButtonMenu final : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnTapReleased() override;

  // Acts only in the results states that have settled ("Show Results", "Put Photo Inside",
  // "Show Video Ads"); in any other state it does nothing.
  void Execute();

 private:
  engine::Ref<Ui> ui;
  engine::Ref<engine::Animator> animator;
};

}  // namespace whirlix
