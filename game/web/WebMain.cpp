// The browser's whirlix: the same game as the desktop's program (game/app/GameSetup.h), on the
// web platform. The page starts it with createWhirlix({canvas, arguments, ...}); `arguments` are
// the desktop's command-line options. main sets the game up and returns; the browser's
// animation frames then run one frame each until the game quits or --frames have run.
//
// The data folder is /data (IndexedDB, loaded before main by engine/platform/web/pre.js), the
// assets are at /assets. --headless keeps its meaning of fixed 1/60 s frames with no sound,
// but the frames are still drawn on the canvas.
//
// For the page and its tests: whirlix_dump() answers the state dump (--dump-state's JSON) as it
// is now, whirlix_frame() the number of frames run, whirlix_tap_point(path) where a finger or
// the mouse taps the object at that path, whirlix_save_profile() saves the profile now (the page
// calls it when the player leaves, before the data is written to IndexedDB).

// Only the browser's build compiles this program; a native build that globs it in gets nothing.
#if defined(__EMSCRIPTEN__)

#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/TapRouter.h"
#include "engine/platform/web/WebDevice.h"
#include "engine/platform/web/WebFonts.h"
#include "engine/platform/web/WebLoop.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/storage/FileOps.h"
#include "game/app/GameSetup.h"
#include "game/app/Global.h"
#include "game/profile/UserData.h"

namespace whirlix {
namespace {

constexpr const char* DataFolder = "/data";
constexpr const char* AssetFolder = "/assets";
// The games service's store is written by SQLite, not through the engine's saves: its changes
// are looked for this often (frames) and then written to IndexedDB too.
constexpr long long StoreCheckFrames = 60;

struct WebGame {
  Launch launch;
  std::filesystem::path dataDir;
  std::unique_ptr<engine::Engine> engine;
  std::string dump;  // whirlix_dump's or whirlix_tap_point's answer, kept until the next call
  bool ended = false;
  timespec storeWritten{};
};

// For the whole page: the browser calls the frames after main has returned.
WebGame* game = nullptr;

void WriteDataIfStoreChanged(WebGame& web) {
  struct stat status {};
  if (stat((web.dataDir / "games.db").c_str(), &status) != 0) return;
  if (status.st_mtim.tv_sec == web.storeWritten.tv_sec &&
      status.st_mtim.tv_nsec == web.storeWritten.tv_nsec)
    return;
  web.storeWritten = status.st_mtim;
  engine::web::WriteDataBack();
}

// The quit notifications (the profile saves), the dump and screenshot asked for, the data
// written back; the page keeps showing the last frame.
void End(WebGame& web, int status) {
  if (web.ended) return;
  web.ended = true;
  engine::web::StopAnimationFrames();
  try {
    web.engine->Shutdown();
    if (status == 0) status = FinishGame(*web.engine, web.launch.options);
  } catch (const std::exception& failure) {
    engine::Log::Error("app", failure.what());
    status = 1;
  }
  engine::web::WriteDataBack();
  engine::Log::Info("app", "the game has ended (status " + std::to_string(status) + ")");
}

void Frame(void* data) {
  WebGame& web = *static_cast<WebGame*>(data);
  engine::Engine& engine = *web.engine;
  const std::optional<long long>& frames = web.launch.options.frames;
  if (engine.QuitRequested() || (frames && engine.Time().FrameCount() >= *frames)) {
    End(web, 0);
    return;
  }
  try {
    engine.RunFrame();
  } catch (const std::exception& failure) {
    engine::Log::Error("app", failure.what());
    End(web, 1);
    return;
  }
  if (engine.Time().FrameCount() % StoreCheckFrames == 0) WriteDataIfStoreChanged(web);
}

int Start(WebGame& web) {
  const engine::LaunchOptions& options = web.launch.options;
  web.dataDir = options.dataDir.value_or(DataFolder);
  // Every save ends with a folder sync: in a browser that is the write to IndexedDB.
  const std::filesystem::path dataDir = web.dataDir;
  engine::SetFolderSyncHook([dataDir](const std::filesystem::path& folder) {
    const std::string changed = std::filesystem::absolute(folder).lexically_normal().string();
    if (changed.starts_with(dataDir.string())) engine::web::WriteDataBack();
  });
  if (!OpenDataFolder(web.dataDir, options.headless ? "headless in a browser" : "in a browser"))
    return 1;
  web.engine = MakeGameEngine(options, web.dataDir, {AssetFolder});
  engine::Engine& engine = *web.engine;

  engine::WebPlatformSettings settings;
  settings.fixedFrames = options.headless;
  // A screenshot taken after the last frame reads what that frame left in the canvas.
  settings.keepDrawingBuffer = options.screenshot.has_value();
  settings.script = std::move(web.launch.script);
  auto platform = std::make_unique<engine::WebPlatform>(std::move(settings));
  const bool drawable = platform->HasGl();
  engine.SetPlatform(std::move(platform));
  if (drawable) {
    auto& renderer =
        static_cast<engine::GlRenderer&>(engine.AddModule(std::make_unique<engine::GlRenderer>()));
    // The CJK and emoji fonts come only once a text needs them (a nickname, a leaderboard's).
    renderer.OnLackingCharacters([&renderer] {
      engine::web::FetchFallbackFonts(
          [&renderer](const std::filesystem::path& font) { renderer.AddFallbackFont(font); });
    });
  }
  engine.AddModule(std::make_unique<engine::WebDevice>(engine));
  engine.LoadSceneNow("Splash");
  return 0;
}

}  // namespace
}  // namespace whirlix

extern "C" {

WHIRLIX_WEB_EXPORT const char* whirlix_dump() {
  using whirlix::game;
  if (!game || !game->engine) return "{}";
  game->dump =
      game->engine->DumpState().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return game->dump.c_str();
}

WHIRLIX_WEB_EXPORT int whirlix_frame() {
  using whirlix::game;
  if (!game || !game->engine) return 0;
  return static_cast<int>(game->engine->Time().FrameCount());
}

// Where a tap on the object at `path` lands, as a script's `tap` presses: "[x,y]" in canvas
// pixels from the top left, or "null" when no such object shows with a collider.
WHIRLIX_WEB_EXPORT const char* whirlix_tap_point(const char* path) {
  using whirlix::game;
  if (!game || !game->engine) return "null";
  engine::Engine& engine = *game->engine;
  engine::TapRouter* taps = engine.GetModule<engine::TapRouter>();
  engine::GameObject* object = engine.World().Find(path);
  std::optional<engine::Vector2> point =
      taps && object ? taps->TapPointOf(engine, *object) : std::nullopt;
  game->dump = point ? nlohmann::json::array({point->x, point->y}).dump() : "null";
  return game->dump.c_str();
}

// The profile's save, as on a pause or a quit: the page's pagehide and beforeunload come while the
// game still runs (a page may be left without being hidden first, and a hidden page's save is
// older than what changed after it). The save's folder sync starts the write to IndexedDB.
WHIRLIX_WEB_EXPORT void whirlix_save_profile() {
  using whirlix::game;
  if (!game || !game->engine || game->ended) return;
  engine::GameObject* object = game->engine->World().Find("Global");
  whirlix::Global* global = object ? object->GetComponent<whirlix::Global>() : nullptr;
  whirlix::UserData* profile = global ? global->UserData() : nullptr;
  if (!profile) return;
  try {
    profile->SaveAll();
  } catch (const std::exception& failure) {
    engine::Log::Error("app",
                       std::string("the profile could not be saved on leaving: ") + failure.what());
  }
}

}  // extern "C"

int main(int argc, char** argv) {
  using namespace whirlix;
  game = new WebGame;
  // Drawn or not, a browser's frames have a canvas to draw on.
  auto draws = [](const engine::LaunchOptions&) { return true; };
  if (std::optional<int> status = ReadLaunch(argc, argv, draws, game->launch)) return *status;
  engine::LaunchOptions& options = game->launch.options;
  // --headless plays no sound, as on the desktop; a --set audio.output given wins.
  if (options.headless) options.settings.insert(options.settings.begin(), {"audio.output", "none"});
  try {
    if (int status = Start(*game); status != 0) return status;
  } catch (const std::exception& failure) {
    engine::Log::Error("app", failure.what());
    std::cerr << "whirlix: " << failure.what() << "\n";
    return 1;
  }
  // Each animation frame of the browser runs one frame of the game.
  engine::web::RunOnAnimationFrames(Frame, game);
  return 0;
}

#endif  // defined(__EMSCRIPTEN__)
