#pragma once
// EntityCoin: a coin on the platform. It spins in place; whatever enters it adds one coin to
// the profile and the HUD's count, plays "Coin" and makes the coin disappear until the
// platform brings the coins back.

#include "engine/core/Component.h"

namespace whirlix {

class Global;
class Ui;

class EntityCoin final : public engine::Component {
 public:
  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Degrees per second about the coin's own x axis.
  static constexpr float SpinSpeed = 500;

 private:
  engine::Ref<Global> global;
  engine::Ref<whirlix::Ui> ui;
};

}  // namespace whirlix
