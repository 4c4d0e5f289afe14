#pragma once
// Advertising: a small switch component beside the rotation. Init, given the root, keeps the
// root and copies the component's own enabled flag into isEnabled; Enabled reads and writes
// isEnabled. Nothing in the game creates or consults it, and the rotation (Ads) does not
// depend on it.
//
// Its Enabled()/SetEnabled(bool) are the advert switch and hide the component's own flag of the
// same name, which stays reachable as engine::Component::Enabled().

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace whirlix {

class Global;

class Advertising final : public engine::Component {
 public:
  void Init(Global& root);

  bool Enabled() const { return isEnabled; }
  void SetEnabled(bool value) { isEnabled = value; }
  Global* Root() const { return global.Get(); }

 private:
  bool isEnabled = true;
  engine::Ref<Global> global;
};

}  // namespace whirlix
