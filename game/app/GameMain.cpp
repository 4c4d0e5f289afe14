#include "game/app/GameMain.h"

#include <sys/utsname.h>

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
#include "engine/render/gl/GlContext.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/PngFile.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "game/app/GameComponents.h"
#include "game/app/GameDump.h"
#include "game/driving/SteeringKeys.h"

namespace whirlix {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

// The longest delay a setting takes: an hour, in milliseconds.
constexpr int MaxDelayMs = 3600000;

// Settings the --help text documents for --set, and what each accepts.
void DescribeSettings() {
  engine::RegisterSettingHelp("social.leaderboardInfamousDrivers",
                              "identifier of the tickets leaderboard");
  engine::RegisterSettingHelp("social.signin",
                              "how the local games service answers a sign-in: ok, fail or "
                              "never (default ok)",
                              engine::SettingRule::OneOf({"ok", "fail", "never"}));
  engine::RegisterSettingHelp("social.delay_ms",
                              "milliseconds before each answer of the local games service "
                              "(default 300)",
                              engine::SettingRule::Whole(0, MaxDelayMs));
  engine::RegisterSettingHelp("social.seed",
                              "a JSON file of other players and scores to add to the local "
                              "games service (empty: none)");
  engine::RegisterSettingHelp("audio.output",
                              "auto (a window plays on the sound device, fixed-frame runs on a "
                              "silent loopback), device, loopback or none",
                              engine::SettingRule::OneOf({"auto", "device", "loopback", "none"}));
  engine::RegisterSettingHelp("audio.device", "the sound device to open (empty: the default)");
  engine::RegisterSettingHelp("share.StoreUri", "the store page address sent with a shared photo");
  engine::RegisterSettingHelp("share.FileProviderAuthority",
                              "Android: the authority of the app's file provider that serves "
                              "the shared photo");
  engine::RegisterSettingHelp("ads.enabled", "false turns every advert off (default true)",
                              engine::SettingRule::Boolean());
  engine::RegisterSettingHelp("ads.load_ms",
                              "milliseconds before a desktop advert has loaded (default 500)",
                              engine::SettingRule::Whole(0, MaxDelayMs));
  engine::RegisterSettingHelp("ads.show_seconds",
                              "seconds a desktop interstitial stays up unless closed (default 5)",
                              engine::SettingRule::Number(0, MaxDelayMs / 1000));
  engine::RegisterSettingHelp("ads.fail", "1: every desktop advert fails to load (default 0)",
                              engine::SettingRule::Boolean());
  // The other identifiers and addresses of config/game.json; its profile passwords are not
  // for changing from outside.
  for (const char* key : {"social.achievement10Tickets", "social.achievement25Tickets",
                          "social.achievement50Tickets", "social.achievement100Tickets",
                          "social.achievementUnlockAllCars"})
    engine::RegisterSettingHelp(key, "identifier of an achievement");
  for (const char* key : {"ads.AppId", "ads.bannerUid", "ads.interstitialUid"})
    engine::RegisterSettingHelp(key, "an identifier of the advert network");
  engine::RegisterSettingHelp("popUpRate.StoreURL", "the store page the rate pop-up opens");
  engine::RegisterSettingHelp(std::string(LeftKeysSetting),
                              "the keys that steer left, e.g. Left,A or J; saved for the next "
                              "launches, empty goes back to the default (default Left,A)",
                              KeyListRule());
  engine::RegisterSettingHelp(std::string(RightKeysSetting),
                              "the keys that steer right, as input.left (default Right,D)",
                              KeyListRule());
}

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
  bool HasGl() const { return window.HasGl(); }

 private:
  engine::SdlPlatform window;
  bool scripted;
  engine::HeadlessPlatform script;
};

int Play(const engine::LaunchOptions& options, engine::ScriptCursor script) {
  std::filesystem::path dataDir = options.DataDirOrDefault();
  std::error_code error;
  std::filesystem::create_directories(dataDir, error);
  if (error) {
    std::cerr << "whirlix: cannot create the data folder " << dataDir << ": " << error.message() << "\n";
    return 1;
  }
  engine::Log::OpenFile(dataDir / "whirlix.log");
  // Each start is marked, so that a report's log shows which version ran where, and how.
  struct utsname system {};
  const std::string where = uname(&system) == 0 ? std::string(system.sysname) + " " + system.release + " " +
                                                      system.machine
                                                : std::string("an unknown system");
  const char* mode = options.Windowed() ? "in a window" : options.renderOffscreen ? "drawing off screen" : "headless";
  engine::Log::Info("app", std::string("whirlix ") + engine::GameVersion + " starting " + mode + " on " + where);
  engine::CrashReport::Install(dataDir / "whirlix.log", "whirlix", engine::GameVersion);

  engine::EngineSettings settings;
  settings.dataDir = dataDir;
  settings.assetRoots = engine::Resources::DefaultRoots();
  std::string folders;
  for (const auto& root : settings.assetRoots) folders += (folders.empty() ? "" : ", ") + root.string();
  engine::Log::Info("assets", "asset folders, first found wins: " + folders);
  settings.screenWidth = options.windowWidth;
  settings.screenHeight = options.windowHeight;
  // The steering keys a player set once hold until set again; this launch's --set wins.
  for (const auto& [key, value] : SavedSteeringKeys::Update(dataDir, options.settings))
    settings.configOverrides.emplace_back(key, value);
  settings.configOverrides.insert(settings.configOverrides.end(), options.settings.begin(),
                                  options.settings.end());

  RegisterGameComponents();
  // Made before the engine and so gone after it: the renderer frees its GL objects first.
  std::unique_ptr<engine::GlContext> offscreen;
  engine::Engine engine(std::move(settings));
  AddGameModules(engine);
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
  engine.AddDumpWriter([&engine](nlohmann::ordered_json& dump) { WriteGameDump(engine, dump); });
  engine.LoadSceneNow("Splash");
  engine.Run(options.frames);
  if (options.dumpState && !engine.WriteDump(*options.dumpState)) return 1;
  if (options.screenshot) {
    auto* renderer = engine.GetModule<engine::GlRenderer>();
    if (!renderer) {
      std::cerr << "whirlix: --screenshot: nothing was drawn (no OpenGL)\n";
      return 1;
    }
    if (!engine::WritePng(*options.screenshot, renderer->ReadPixels())) return 1;
  }
  return 0;
}

}  // namespace

int RunGame(int argc, const char* const* argv) {
  DescribeSettings();
  engine::ParsedCommandLine parsed = engine::ParseCommandLine(argc, argv);
  if (!parsed.Ok()) {
    std::cerr << "whirlix: " << parsed.error << "\nSee whirlix --help for the options.\n";
    return 2;
  }
  const engine::LaunchOptions& options = parsed.options;
  if (options.help) {
    std::cout << engine::HelpText();
    return 0;
  }
  if (std::string bad = engine::CheckSettings(options.settings); !bad.empty()) {
    std::cerr << "whirlix: " << bad << "\n";
    return 2;
  }
  if (std::string bad = CheckSteeringSides(options.settings,
                                           SavedSteeringKeys::Load(options.DataDirOrDefault()));
      !bad.empty()) {
    std::cerr << "whirlix: " << bad << "\n";
    return 2;
  }
  engine::ScriptCursor script;
  if (options.script) {
    // A --headless run draws nothing, so a script's screenshot is refused as --screenshot is.
    const bool draws = !options.headless || options.renderOffscreen;
    engine::ParsedScript loaded = engine::LoadScript(*options.script, draws);
    if (!loaded.Ok()) {
      std::cerr << "whirlix: " << loaded.error->Message(options.script->string()) << "\n";
      return 2;
    }
    script = engine::ScriptCursor(std::move(loaded.commands));
  }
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
