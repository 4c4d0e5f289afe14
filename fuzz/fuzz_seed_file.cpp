// A --set social.seed=FILE file on any contents: the games service reads it on its worker thread
// without a crash (a document nested thousands deep included), adds the players it can, logs the
// rest, and the store still answers afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/LocalGamesService.h"

namespace {

struct Fixture {
  std::filesystem::path file;
  std::unique_ptr<engine::Engine> engine;
  engine::LocalGamesService* local = nullptr;
};

Fixture& Game() {
  static Fixture fixture = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "whirlix-fuzz-seed-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    Fixture made;
    made.file = std::filesystem::path(pattern) / "seed.json";
    // No data folder: the store is in memory, so inputs do not wear a disk.
    made.engine = std::make_unique<engine::Engine>(engine::EngineSettings{});
    made.local = &engine::LocalGamesService::Of(*made.engine);
    return made;
  }();
  return fixture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& game = Game();
  engine::Log::Clear();
  {
    std::ofstream out(game.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  game.local->SeedFromFile(game.file.string());
  game.local->Database();  // throws, and so ends the run, if the store no longer answers
  return 0;
}
