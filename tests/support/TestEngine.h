#pragma once
// Test support: an engine over the game's real assets (plus optional fixture folders that come
// first), with the game's components registered, a fresh data folder, and no window.
//
//   TestEngine game;                       // assets/ only
//   TestEngine game({FixtureDir("scenes-bad")});
//   game.engine.LoadSceneNow("MainMenu");
//   game.RunFrames(60);

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace whirlix::testing {

// A new empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path; }

 private:
  std::filesystem::path path;
};

// tests/data/<name>.
std::filesystem::path TestData(const std::string& name);

// The HUD's font as the build copies it into the generated assets; empty when it is missing.
std::filesystem::path HudFont();

// A platform whose frames last exactly what the test says (the last duration repeats).
class StepPlatform final : public engine::Platform {
 public:
  explicit StepPlatform(float duration) : duration(duration) {}
  void SetDuration(float seconds) { duration = seconds; }
  void PollEvents(engine::Engine&) override {}
  float FrameDuration(engine::Engine&) override { return duration; }
  void OpenURL(std::string_view) override {}
  bool FixedFrames() const override { return false; }

 private:
  float duration;
};

// The setting that turns on the desktop's stand-in adverts, which players do not see (no
// advert network serves a desktop or a browser): for the tests of the adverts and of what lies
// under the banner. `--set ads.enabled=true` on the command line.
inline const std::pair<std::string, std::string> StandInAdverts{"ads.enabled", "true"};

class TestEngine {
 public:
  // `overrides` as --set gives them: {"social.delay_ms", "0"}.
  // `dataDirOverride` (when not empty) is used instead of a fresh folder, so that a second
  // engine can read what a first one saved: a new process, as far as the game can tell.
  explicit TestEngine(std::vector<std::filesystem::path> extraAssetRoots = {},
                      std::vector<std::pair<std::string, std::string>> overrides = {},
                      std::filesystem::path dataDirOverride = {});
  ~TestEngine();

  void RunFrames(int count);
  // Frames from now on last `seconds` each (the engine still caps them at 0.1 s).
  void SetFrameDuration(float seconds);
  engine::World& World() { return engine.World(); }
  // From now on a headless platform plays `script`, its frames counted from the current frame;
  // a script that does not parse throws with its reason.
  void ScriptFromNow(const std::string& script);
  // The first active object at that path or name; fails the test (throws) when absent.
  engine::GameObject& Get(const std::string& path);

  TempDir dataDir;
  std::filesystem::path dataPath;
  engine::Engine engine;

 private:
  StepPlatform* stepPlatform = nullptr;
};

}  // namespace whirlix::testing
