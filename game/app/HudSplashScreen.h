#pragma once
// HudSplashScreen: the splash scene's controller. It keeps the screen awake, asks for 60
// frames per second, shows the bottom banner, and once its delay has run out loads the game
// scene.

#include <string>

#include "engine/core/Component.h"

namespace whirlix {

class HudSplashScreen final : public engine::Component {
 public:
  void Fields(engine::FieldVisitor& visitor) override {
    visitor.Field("loadGameAfterSec", loadGameAfterSec);
    visitor.Field("loadLevel", loadLevel);
  }

  void Start() override;
  void Update() override;

  // Seconds left before the game scene loads; counts down every frame. The scene loads on the
  // first frame that takes it below zero (exactly zero is not yet).
  float loadGameAfterSec = 1;
  std::string loadLevel = "MainMenu";

 private:
  static constexpr int TargetFrameRate = 60;
  bool loading = false;
};

}  // namespace whirlix
