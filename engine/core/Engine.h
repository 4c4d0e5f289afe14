#pragma once
// Engine: owns the running world and every service of the frame loop, and runs the frames.
//
// One frame, in this order:
//   1. poll platform events and input (per-frame key and pointer flags are fresh), then
//      every module's InputPolled, paused or not (a module may pause or resume here);
//   2. deliver queued outside events (service completions) that are due;
//   3. Start for components woken since the last frame;
//   4. as many physics steps as the elapsed time calls for (0.02 s each: FixedUpdate,
//      simulate, contact callbacks);
//   5. deliver taps (OnTapReleased);
//   6. Update;
//   7. resume coroutines whose wait has elapsed;
//   8. render;
//   9. remove destroyed objects, then apply a scene load asked for during the frame;
//  10. in a build without threads, the worker lanes' next jobs (engine/core/Worker.h).
// A frame lasts the real time since the last one, capped at 0.1 s, or exactly 1/60 s when the
// platform runs fixed frames (headless).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Resources.h"
#include "engine/core/Application.h"
#include "engine/core/Config.h"
#include "engine/core/EngineModule.h"
#include "engine/core/EventQueue.h"
#include "engine/core/Layers.h"
#include "engine/core/TaskScheduler.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/storage/SettingsStore.h"

namespace engine {

struct EngineSettings {
  std::filesystem::path dataDir;
  // Asset folders, searched in order; empty: Resources::DefaultRoots().
  std::vector<std::filesystem::path> assetRoots;
  // Applied over config/game.json and the environment, in order (--set KEY=VALUE).
  std::vector<std::pair<std::string, std::string>> configOverrides;
  int screenWidth = 1280, screenHeight = 720;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  engine::World& World() { return *world; }
  const engine::Time& Time() const { return time; }
  engine::Application& Application() { return application; }
  EventQueue& Events() { return events; }
  TaskScheduler& Tasks() { return tasks; }
  engine::Input& Input() { return input; }
  const engine::Config& Config() const { return config; }
  const engine::Layers& Layers() const { return layers; }
  engine::Resources& Resources() { return *resources; }
  const std::filesystem::path& DataDir() const { return settings.dataDir; }
  // The stored settings (<data dir>/prefs.json), loaded at start-up and attached as the
  // game-wide PlayerPrefs for the life of the engine. Null without a data folder.
  SettingsStore* Prefs() const { return prefs.get(); }

  // The platform runs the frames; without one, frames are fixed (as headless) with no input.
  void SetPlatform(std::unique_ptr<engine::Platform> value);
  engine::Platform* Platform() const { return platform.get(); }
  // Adds a module (physics, renderer, ...). The engine keeps it until it shuts down. Safe to
  // call from inside a module's hook: the loops over modules walk by index.
  EngineModule& AddModule(std::unique_ptr<EngineModule> module);
  template <class T>
  T* GetModule() const {
    for (const auto& module : modules) {
      if (auto* typed = dynamic_cast<T*>(module.get())) return typed;
    }
    return nullptr;
  }

  // ---- scenes ------------------------------------------------------------------------------
  // Replaces the scene at the end of the current frame with assets/scenes/<name>.json; the
  // objects kept across loads stay.
  void LoadScene(std::string name);
  // Replaces it at once (start-up, tests). Throws AssetError for a missing or bad scene.
  void LoadSceneNow(const std::string& name);
  const std::string& SceneName() const { return sceneName; }

  // ---- running -----------------------------------------------------------------------------
  void RunFrame();
  // Runs frames until the game quits or `maxFrames` have run; then the quit notifications.
  void Run(std::optional<long long> maxFrames = std::nullopt);
  // Asks the loop to stop after the current frame.
  void RequestQuit() { quitRequested = true; }
  bool QuitRequested() const { return quitRequested; }
  // OnApplicationQuit to every component, then the modules shut down. Runs once.
  void Shutdown();

  // Pausing and resuming. Two holds keep the game paused, each set and lifted on its own: the
  // application's (losing the focus, going to the background, a script's pause) and the game's
  // own (a player's pause and the countdown after it). The game is paused while either holds;
  // the change between running and paused sends OnApplicationPause to every component and the
  // modules. Repeating a hold's current state does nothing. While paused, frames pass no game
  // time: nothing updates, steps, resumes or arrives until the resume.
  void SetPaused(bool paused);
  void SetGamePaused(bool paused);
  bool Paused() const { return applicationPaused || gamePaused; }
  bool ApplicationPaused() const { return applicationPaused; }
  bool GamePaused() const { return gamePaused; }

  // On a platform that keeps its last picture (the desktop window, Platform::KeepsStillPicture)
  // a paused frame draws only when asked to (the window was uncovered or resized, the pause
  // screen changed, a script takes a screenshot), so a still picture costs nothing; a running
  // frame always draws. Elsewhere (headless, offscreen, the browser) every frame draws.
  void RequestRedraw() { redrawRequested = true; }
  // The current frame was drawn (the platform shows it only then).
  bool FrameDrawn() const { return frameDrawn; }

  // A tap released over `target` this frame: OnTapReleased at the frame's tap step.
  void QueueTap(GameObject& target);
  // Drops the part of a physics step that the frames have accumulated, so that the steps fall
  // on the same frames from now on whenever this is called (a run begins: every run then meets
  // its inputs on the same steps). At most one step's time is lost, once.
  void RestartPhysicsClock() { physicsClock = 0; }

  // ---- state dump --------------------------------------------------------------------------
  // Adds members to every dump (the game adds its own this way).
  void AddDumpWriter(std::function<void(nlohmann::ordered_json&)> writer);
  nlohmann::ordered_json DumpState();
  // Writes the dump to a file; answers false (and logs why) when it cannot.
  bool WriteDump(const std::filesystem::path& file);
  // Writes a dump at the end of the current frame.
  void RequestDump(std::filesystem::path file);

 private:
  // config/game.json from the asset folders, then the environment, then the overrides.
  void LoadConfig();
  // The screen's insets from "screen.safe_insets", for a platform that has none of its own.
  void ApplySafeInsets();
  void RunPhysicsSteps();
  void DeliverTaps();
  void ApplySceneLoad();

  EngineSettings settings;
  engine::Config config;
  engine::Layers layers;
  std::unique_ptr<engine::Resources> resources;
  std::unique_ptr<SettingsStore> prefs;
  engine::Time time;
  engine::Application application;
  engine::Input input;
  EventQueue events;
  TaskScheduler tasks;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::Platform> platform;
  std::vector<std::unique_ptr<EngineModule>> modules;
  std::vector<std::function<void(nlohmann::ordered_json&)>> dumpWriters;
  std::vector<std::filesystem::path> dumpRequests;
  std::vector<Ref<GameObject>> taps;
  std::optional<std::string> sceneRequest;
  std::string sceneName;
  double physicsClock = 0;
  bool quitRequested = false;
  bool applicationPaused = false;
  bool gamePaused = false;
  bool redrawRequested = false;
  bool frameDrawn = false;
  void RunPausedFrame();
  // Sends the change between running and paused, when the holds make one.
  void ApplyPause(bool wasPaused);
  // The modules draw the frame unless nothing of the game can be seen.
  void RenderIfVisible();
  // Ends a frame's count and writes the dumps asked for during it.
  void CountFrame();
  bool shutDown = false;
};

}  // namespace engine
