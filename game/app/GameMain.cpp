#include "game/app/GameMain.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "engine/core/CommandLine.h"
#include "engine/core/CrashReport.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Version.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "game/app/GameSetup.h"

namespace whirlix {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

// Runs frames on the fixed clock, and stops cleanly on Ctrl-C so that the quit notifications
// (and saving) still run.
class SessionPlatform final : public engine::Platform {
 public:
  explicit SessionPlatform(engine::ScriptCursor script) : headless(std::move(script)) {}

  void PollEvents(engine::Engine& engine) override {
    if (interrupted) engine.RequestQuit();
    headless.PollEvents(engine);
  }
  float FrameDuration(engine::Engine& engine) override { return headless.FrameDuration(engine); }
  void OpenURL(std::string_view url) override { headless.OpenURL(url); }
  bool FixedFrames() const override { return true; }

 private:
  engine::HeadlessPlatform headless;
};

// The desktop window, in real time. Ctrl-C quits as it does headless, and a script given with
// the window is replayed on top of the player's own input.
class WindowPlatform final : public engine::Platform {
 public:
  WindowPlatform(engine::SdlPlatformSettings settings, engine::ScriptCursor script)
      : window(std::move(settings)),
        scripted(script.LastFrame().has_value()),
        script(std::move(script)) {}

  void PollEvents(engine::Engine& engine) override {
    if (interrupted) engine.RequestQuit();
    window.PollEvents(engine);
    if (scripted) script.PollEvents(engine);
  }
  float FrameDuration(engine::Engine& engine) override { return window.FrameDuration(engine); }
  void EndFrame(engine::Engine& engine) override { window.EndFrame(engine); }
  void OpenURL(std::string_view url) override { window.OpenURL(url); }
  bool SetClipboardText(std::string_view text) override { return window.SetClipboardText(text); }
  bool FixedFrames() const override { return false; }
  bool Visible() const override { return window.Visible(); }
  bool KeepsStillPicture() const override { return window.KeepsStillPicture(); }
  bool HasGl() const { return window.HasGl(); }

 private:
  engine::SdlPlatform window;
  bool scripted;
  engine::HeadlessPlatform script;
};

int Play(const engine::LaunchOptions& options, engine::ScriptCursor script) {
  std::filesystem::path dataDir = options.DataDirOrDefault();
  const char* mode = options.Windowed() ? "in a window" : options.renderOffscreen ? "drawing off screen" : "headless";
  if (!OpenDataFolder(dataDir, mode)) return 1;
  engine::CrashReport::Install(dataDir / "whirlix.log", "whirlix", engine::GameVersion);

  // Made before the engine and so gone after it: the renderer frees its GL objects first.
  std::unique_ptr<engine::GlContext> offscreen;
  std::unique_ptr<engine::Engine> game =
      MakeGameEngine(options, dataDir, engine::Resources::DefaultRoots());
  engine::Engine& engine = *game;
  if (options.Windowed()) {
    engine::SdlPlatformSettings window;
    window.width = options.windowWidth;
    window.height = options.windowHeight;
    window.fullscreen = options.fullscreen;
    window.sizeGiven = options.windowSizeGiven;
    window.dataDir = dataDir;
    window.iconFile = engine.Resources().Resolve("icons/whirlix-64.png").value_or(std::filesystem::path());
    auto platform = std::make_unique<WindowPlatform>(std::move(window), std::move(script));
    bool drawable = platform->HasGl();
    engine.SetPlatform(std::move(platform));
    // The renderer draws into the window's context, which is current from here on.
    if (drawable) engine.AddModule(std::make_unique<engine::GlRenderer>());
  } else {
    engine.SetPlatform(std::make_unique<SessionPlatform>(std::move(script)));
    if (options.renderOffscreen) {
      // SDL's offscreen driver needs no display; a driver the player chose is kept.
      setenv("SDL_VIDEODRIVER", "offscreen", 0);
      std::string why;
      offscreen = engine::GlContext::CreateHidden(options.windowWidth, options.windowHeight, why);
      if (!offscreen) {
        std::cerr << "whirlix: --render-offscreen: " << why << "\n";
        return 1;
      }
      engine.AddModule(std::make_unique<engine::GlRenderer>());
    }
  }
  engine.LoadSceneNow("Splash");
  engine.Run(options.frames);
  return FinishGame(engine, options);
}

}  // namespace

int RunGame(int argc, const char* const* argv) {
  Launch launch;
  // A --headless run draws nothing, so a script's screenshot is refused as --screenshot is.
  auto draws = [](const engine::LaunchOptions& options) {
    return !options.headless || options.renderOffscreen;
  };
  if (std::optional<int> status = ReadLaunch(argc, argv, draws, launch)) return *status;
  const engine::LaunchOptions& options = launch.options;
  engine::ScriptCursor& script = launch.script;
  // Ctrl-C, a kill and the terminal closing all save and quit the same way.
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  std::signal(SIGHUP, OnInterrupt);
  try {
    return Play(options, std::move(script));
  } catch (const std::exception& failure) {
    engine::Log::Error("app", failure.what());
    return 1;
  }
}

}  // namespace whirlix
