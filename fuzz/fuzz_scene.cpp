// The scene and template loader on any text, with the game's components and assets: the
// document is built into a running engine's world (a scene file as it is; any other document as
// the one object of a scene, which is how a template file's object is read) and unloaded again.
// A bad document throws AssetError and leaves nothing of itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetError.h"
#include "engine/assets/Resources.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/Audio.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "game/app/GameComponents.h"

namespace {

engine::Engine& Game() {
  static std::unique_ptr<engine::Engine> engine = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "whirlix-fuzz-scene-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    whirlix::RegisterGameComponents();
    engine::EngineSettings settings;
    settings.dataDir = pattern;
    auto made = std::make_unique<engine::Engine>(settings);
    engine::Audio::Open(*made, {.output = engine::AudioOutput::Loopback});
    whirlix::AddGameModules(*made);
    // The objects the game keeps across scenes (/Global...) come with its first scenes.
    made->LoadSceneNow("Splash");
    made->LoadSceneNow("MainMenu");
    return made;
  }();
  return *engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::Engine& game = Game();
  engine::Log::Clear();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string file = "scenes/Fuzz.json";
  try {
    nlohmann::json document = engine::ParseAssetJson(text, file);
    if (!document.is_object() || !document.contains("objects")) {
      document = nlohmann::json{{"objects", nlohmann::json::array({std::move(document)})}};
    }
    engine::BuildScene(document, file, game.World(), game.Resources(), game.Layers());
  } catch (const engine::AssetError&) {
  } catch (const std::out_of_range&) {
    throw;
  } catch (const std::length_error&) {
    throw;
  } catch (const std::logic_error&) {
    // A component that needs objects of another scene, or a part its template gives it,
    // refuses to wake (a garage button outside the garage): the game's own check of where an
    // object is placed, not a decoding fault. What was built of the document is removed.
  }
  game.World().UnloadSceneObjects();
  return 0;
}
