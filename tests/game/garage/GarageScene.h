#pragma once
// The garage tests' fixture: a small scene (tests/data/game-garage/scenes/GarageRow.json) with
// the game's HUD, a two-gate track and a garage row of four of the game's cars: the Roadster
// (the select control), the Mini (a purchase for 100 coins), the Pickup (an invitation) and the
// Taxi (100 coins again). Its platform feeds the pointer and the back key frame by frame, as a
// finger would, at frames of a duration the test chooses.

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "game/driving/Steering.h"
#include "game/garage/Garage.h"
#include "game/profile/SecurePlayerPrefs.h"
#include "game/profile/UserData.h"
#include "game/social/Soc.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

// What the player does, one frame at a time: each queued step runs at the start of one frame.
class FingerPlatform final : public engine::Platform {
 public:
  using Step = std::function<void(engine::Input&)>;
  void Queue(Step step) { steps.push_back(std::move(step)); }
  void SetDuration(float seconds) { duration = seconds; }
  void PollEvents(engine::Engine& engine) override {
    engine::Input& input = engine.Input();
    if (backHeld) input.SetKey(engine::KeyCode::Escape, false);
    backHeld = false;
    if (steps.empty()) return;
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step) step(input);
    backHeld = input.GetKey(engine::KeyCode::Escape);
  }
  float FrameDuration(engine::Engine&) override { return duration; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return false; }

 private:
  std::deque<Step> steps;
  float duration = engine::Time::HeadlessDeltaTime;
  bool backHeld = false;
};

struct GarageScene {
  static constexpr int Width = 1280, Height = 720;
  // Long enough for a screen move of the HUD and the controller's transition after it.
  static constexpr int ScreenMoveFrames = 20;

  // `prepare` runs after the scene is loaded and before its first frame (the root's start-up):
  // a test may trim the row or seed the profile there.
  explicit GarageScene(const std::function<void(GarageScene&)>& prepare = {},
                       std::filesystem::path dataDir = {})
      : game({TestData("game-garage")}, {}, std::move(dataDir)) {
    auto platform = std::make_unique<FingerPlatform>();
    finger = platform.get();
    game.engine.SetPlatform(std::move(platform));
    game.engine.Input().SetScreenSize(Width, Height);
    game.engine.LoadSceneNow("GarageRow");
    if (prepare) prepare(*this);
    game.RunFrames(2);  // the root makes the row and the car; the car starts in the next frame
  }

  Global& Root() { return game.Get("/Global").RequireComponent<Global>(); }
  UserData& Profile() { return *Root().UserData(); }
  Soc& Social() { return *Root().Social(); }
  AudioMgr& Audio() { return Root().RequireAudioMgr(); }
  Player& Car() { return *Root().Player(); }
  Steering& Steer() { return game.Get("/Steering").RequireComponent<Steering>(); }
  PlatformRotation& Platform() {
    return game.Get("/Base/Platform").RequireComponent<PlatformRotation>();
  }
  Garage& Row() { return GarageObject().RequireComponent<Garage>(); }
  engine::GameObject& GarageObject() {
    engine::GameObject* found = game.World().FindTopLevel("Garage");
    if (!found) throw std::runtime_error("no object \"Garage\"");
    return *found;
  }
  engine::Transform& Eye() { return Row().GarageCamera()->Transform(); }
  engine::Animator& Screens() { return game.Get("/Ui").RequireComponent<engine::Animator>(); }
  const std::string& State() { return Screens().CurrentStateName(); }
  engine::GameObject& Copy(int idx) {
    return *Row().GarageCars().at(static_cast<std::size_t>(idx));
  }

  // The one control under the garage screen that is not on its way out.
  engine::GameObject* Control() {
    engine::Transform* holder = game.Get("/Ui").Transform().Find("Garage/Back");
    if (!holder) throw std::runtime_error("no \"/Ui/Garage/Back\"");
    engine::GameObject* found = nullptr;
    for (engine::Transform* child : holder->Children()) {
      if (child->GameObject().DestroyRequested()) continue;
      if (found) throw std::runtime_error("more than one control under \"/Ui/Garage/Back\"");
      found = &child->GameObject();
    }
    return found;
  }
  template <class T>
  T& ControlAs() {
    engine::GameObject* control = Control();
    if (!control) throw std::runtime_error("no control under \"/Ui/Garage/Back\"");
    return control->RequireComponent<T>();
  }

  // Stores a profile entry as the profile writes it, for a test to seed before the start-up.
  void StoreInt(const char* key, int value, const char* password) {
    SecurePlayerPrefs::SetInt(key, value, Password(password));
  }
  void StoreBool(const char* key, bool value, const char* password) {
    SecurePlayerPrefs::SetBool(key, value, Password(password));
  }
  std::string Password(const char* name) {
    return game.engine.Config().GetString(std::string("profile.") + name);
  }

  // Opens the garage as its menu control does and lets the screens settle.
  void Open() {
    Screens().SetBool("Show Garage", true);
    Screens().Play("Hide Main Menu");
    Row().Show();
    game.RunFrames(ScreenMoveFrames);
  }

  // ---- the finger ----------------------------------------------------------------------------
  // Each runs one frame. Positions are pixels from the top left, as scripts give them.
  void Press(float x = Width * 0.5f, float y = Height * 0.5f) {
    Step([=](engine::Input& input) { input.SetPointer({x, y}, true); });
  }
  void MoveTo(float x, float y = Height * 0.5f) {
    Step([=](engine::Input& input) { input.SetPointer({x, y}, true); });
  }
  void Hold() { Step({}); }
  void Release(float x = Width * 0.5f, float y = Height * 0.5f) {
    Step([=](engine::Input& input) { input.SetPointer({x, y}, false); });
  }
  void PressBack() {
    Step([](engine::Input& input) { input.SetKey(engine::KeyCode::Escape, true); });
  }
  void Step(FingerPlatform::Step step) {
    finger->Queue(std::move(step));
    game.RunFrames(1);
  }
  void SetFrameDuration(float seconds) { finger->SetDuration(seconds); }

  // Puts the camera where it rests for car `idx`, then holds the finger still there for a frame,
  // which picks the focus, and lifts it.
  void FocusOn(int idx) {
    Press();
    engine::Vector3 at = Eye().Position();
    Eye().SetPosition({Garage::NominalPlace(idx).x, at.y, at.z});
    Hold();
    Release();
  }

  TestEngine game;
  FingerPlatform* finger = nullptr;
};

}  // namespace whirlix::testing
