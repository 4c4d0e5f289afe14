#pragma once
// The game scene as the flow tests use it: "MainMenu" after its first frame (the root has
// started, the HUD is initialised and the car made), with a platform that can press the back
// key for one frame.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/flow/ButtonPlay.h"
#include "game/flow/Ui.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

// Fixed 1/60 s frames, as headless runs have, and keys pressed for exactly one frame.
class KeyPlatform final : public engine::Platform {
 public:
  void Press(engine::KeyCode key) { pressNext.push_back(key); }
  void PollEvents(engine::Engine& engine) override {
    for (engine::KeyCode key : held) engine.Input().SetKey(key, false);
    held = std::move(pressNext);
    pressNext.clear();
    for (engine::KeyCode key : held) engine.Input().SetKey(key, true);
  }
  float FrameDuration(engine::Engine&) override { return engine::Time::HeadlessDeltaTime; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return true; }

 private:
  std::vector<engine::KeyCode> pressNext;
  std::vector<engine::KeyCode> held;
};

struct FlowScene {
  // Every screen move of the HUD's controller lasts a quarter of a second: 15 frames.
  static constexpr int ScreenMoveFrames = 20;
  // After a crash the wreck holds the screen for 0.7 s (42 frames) before the results' card
  // comes in, in a quarter of a second.
  static constexpr int CrashBeatFrames = 42;
  static constexpr int ResultsInFrames = 65;
  // ...and the photo and the offer after it: 0.95 + 0.25 + 0.25 s.
  static constexpr int ResultsSettleFrames = 100;

  explicit FlowScene(std::vector<std::filesystem::path> fixtures = {},
                     std::filesystem::path dataDir = {})
      : game(std::move(fixtures), {}, std::move(dataDir)) {
    auto platform = std::make_unique<KeyPlatform>();
    keys = platform.get();
    game.engine.SetPlatform(std::move(platform));
    game.engine.LoadSceneNow("MainMenu");
    game.RunFrames(1);
  }

  Global& Root() { return game.Get("/Global").RequireComponent<Global>(); }
  Ui& Hud() { return game.Get("/Ui").RequireComponent<Ui>(); }
  engine::Animator& Screens() { return game.Get("/Ui").RequireComponent<engine::Animator>(); }
  UserData& Profile() { return *Root().UserData(); }
  Soc& Social() { return *Root().Social(); }
  Player& Car() { return *Root().Player(); }
  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
  // A child of "/Ui", active or not.
  engine::GameObject& Child(const std::string& path) {
    engine::Transform* found = Hud().Transform().Find(path);
    if (!found) throw std::runtime_error("no child \"" + path + "\" of \"/Ui\"");
    return found->GameObject();
  }
  const std::string& Text(const std::string& path) {
    return Child(path).RequireComponent<engine::TextMesh>().Text();
  }
  // A component on a child of "/Ui".
  template <class T>
  T& Control(const std::string& path) {
    return Child(path).RequireComponent<T>();
  }
  const std::string& State() { return Screens().CurrentStateName(); }

  void RecordTries(int tries) {
    while (Profile().Tries() < tries) Profile().IncreaseTries();
  }
  // The root makes the car in the first frame; the car itself starts in the next one.
  void LetTheCarStart() { game.RunFrames(1); }
  // A run begun with the play control that ends against an obstacle; the results have settled.
  void CrashARun() {
    if (!Car().Started()) LetTheCarStart();
    Control<ButtonPlay>("Menu/Play").OnTapReleased();
    SettleScreens();
    Car().Crash();
    game.RunFrames(ResultsInFrames);
  }
  // One frame in which the back key went down.
  void PressBack() {
    keys->Press(engine::KeyCode::Escape);
    game.RunFrames(1);
  }
  // Long enough for one screen move and the controller's transition after it.
  void SettleScreens() { game.RunFrames(ScreenMoveFrames); }

  TestEngine game;
  KeyPlatform* keys = nullptr;
};

}  // namespace whirlix::testing
