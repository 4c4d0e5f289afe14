#pragma once
// The settings fixture (tests/data/game-settings): the root with its profile and audio manager,
// a parked car for the garage, and a "/Ui" with the settings controls, the rate pop-up, the link
// buttons and the privacy button under a small controller of the settings states; the privacy
// page sits on "/Canvas".

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/render/TextMesh.h"
#include "game/app/Global.h"
#include "game/audio/AudioMgr.h"
#include "game/profile/UserData.h"
#include "support/TestEngine.h"

namespace whirlix::testing {

// Feeds keys at the start of the next frame, as a device does, and keeps the addresses the game
// asks the system to open.
class InputPlatform final : public engine::Platform {
 public:
  void PollEvents(engine::Engine& engine) override {
    for (auto& feed : nextFrame) feed(engine.Input());
    nextFrame.clear();
  }
  float FrameDuration(engine::Engine&) override { return 1.0f / 60; }
  void OpenURL(std::string_view url) override { opened.emplace_back(url); }
  bool FixedFrames() const override { return true; }

  std::vector<std::function<void(engine::Input&)>> nextFrame;
  std::vector<std::string> opened;
};

struct SettingsScene {
  // `dataDir`: a folder that outlives the scene, for a second run of the game over the same
  // stored profile; `overrides` as --set gives them.
  explicit SettingsScene(std::filesystem::path dataDir = {},
                         std::vector<std::pair<std::string, std::string>> overrides = {})
      : game({TestData("game-settings")}, std::move(overrides), std::move(dataDir)) {
    auto owned = std::make_unique<InputPlatform>();
    platform = owned.get();
    game.engine.SetPlatform(std::move(owned));
    game.engine.LoadSceneNow("Settings");
    game.RunFrames(1);
  }

  // The object at that path from the top, active or not.
  engine::GameObject& Object(const std::string& path) {
    engine::GameObject* found = game.World().FindPath(path);
    if (!found) throw std::runtime_error("no object \"" + path + "\"");
    return *found;
  }
  template <class T>
  T& Get(const std::string& path) {
    return Object(path).RequireComponent<T>();
  }
  Global& Root() { return Get<Global>("/Global"); }
  UserData& Profile() { return *Root().UserData(); }
  AudioMgr& Audio() { return Root().RequireAudioMgr(); }
  engine::Animator& Hud() { return Get<engine::Animator>("/Ui"); }
  const std::string& HudState() { return Hud().CurrentStateName(0); }
  std::string Label(const std::string& path) { return Get<engine::TextMesh>(path).Text(); }

  // Holds `key` down during the next frame, then lets it go.
  void Press(engine::KeyCode key) {
    platform->nextFrame.push_back([key](engine::Input& input) { input.SetKey(key, true); });
    game.RunFrames(1);
    game.engine.Input().SetKey(key, false);
  }
  // Long enough for every page move of the fixture's controller (a quarter of a second each).
  void SettleHud() { game.RunFrames(30); }

  TestEngine game;
  InputPlatform* platform = nullptr;
};

}  // namespace whirlix::testing
