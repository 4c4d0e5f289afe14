/*
 * Builds a game engine for tests and steps it a frame at a time. Settings put the fixture folders
 * ahead of the default asset roots, and the data folder is a scratch one unless the caller names
 * another. Sound and the game modules are added once the engine exists. Tests then change frame
 * timing or feed input by replacing the engine's platform.
 */
#include "support/TestEngine.h"

#include <stdlib.h>

#include <stdexcept>

#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/app/GameComponents.h"
#include "game/app/Global.h"

namespace whirlix::testing {
namespace {

engine::EngineSettings Settings(const std::filesystem::path& dataDir,
                                std::vector<std::filesystem::path> extraRoots,
                                std::vector<std::pair<std::string, std::string>> overrides) {
  engine::EngineSettings settings;
  settings.dataDir = dataDir;
  settings.assetRoots = std::move(extraRoots);
  for (const auto& root : engine::Resources::DefaultRoots()) settings.assetRoots.push_back(root);
  settings.configOverrides = std::move(overrides);
  return settings;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "whirlix-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so `pattern` holds the real folder name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
  path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::filesystem::path TestData(const std::string& name) {
  return std::filesystem::path(WHIRLIX_TEST_DATA) / name;
}

std::filesystem::path HudFont() {
  for (const auto& root : engine::Resources::DefaultRoots()) {
    if (std::filesystem::is_regular_file(root / "fonts/Hud.ttf")) return root / "fonts/Hud.ttf";
  }
  return {};
}

// The comma expression runs its calls left to right, so components are registered and the static
// state is cleared before the engine is constructed from the last operand. `dataDir` and
// `dataPath` are declared before `engine`, so they are ready for it, and the scratch folder is
// removed only after the engine is gone. A folder given as override is not removed.
TestEngine::TestEngine(std::vector<std::filesystem::path> extraAssetRoots,
                       std::vector<std::pair<std::string, std::string>> overrides,
                       std::filesystem::path dataDirOverride)
    : dataPath(dataDirOverride.empty() ? dataDir.Path() : dataDirOverride),
      engine((RegisterGameComponents(), Global::ForgetCreatedForTests(), engine::Log::Clear(),
              Settings(dataPath, std::move(extraAssetRoots), std::move(overrides)))) {
  // Tests never make a sound, whatever platform they set later: the loopback mix follows the
  // game clock.
  engine::Audio::Open(engine, {.output = engine::AudioOutput::Loopback});
  AddGameModules(engine);
}

TestEngine::~TestEngine() { Global::ForgetCreatedForTests(); }

void TestEngine::RunFrames(int count) {
  for (int i = 0; i < count; ++i) engine.RunFrame();
}

void TestEngine::SetFrameDuration(float seconds) {
  if (!stepPlatform) {
    auto platform = std::make_unique<StepPlatform>(seconds);
    stepPlatform = platform.get();
    engine.SetPlatform(std::move(platform));
  }
  stepPlatform->SetDuration(seconds);
}

engine::GameObject& TestEngine::Get(const std::string& path) {
  engine::GameObject* found = engine.World().Find(path);
  if (!found) throw std::runtime_error("no active object \"" + path + "\"");
  return *found;
}

void TestEngine::ScriptFromNow(const std::string& script) {
  engine::ParsedScript parsed = engine::ParseScript(script);
  if (!parsed.Ok()) throw std::invalid_argument("test script: " + parsed.error->reason);
  long long now = engine.Time().FrameCount();
  // Script frames are relative: with the engine at frame 120, a command for frame 5 becomes 125.
  // The shift must come before the cursor is built from the commands.
  for (engine::ScriptCommand& command : parsed.commands) command.frame += now;
  engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>(engine::ScriptCursor(parsed.commands)));
}

}  // namespace whirlix::testing
