#include "game/app/GameMain.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <thread>

#include "engine/core/CommandLine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "game/app/GameComponents.h"
#include "game/app/GameDump.h"

namespace whirlix {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int) { interrupted = true; }

// Settings the --help text documents for --set.
void DescribeSettings() {
  engine::RegisterSettingHelp("social.leaderboardInfamousDrivers",
                              "identifier of the tickets leaderboard");
}

// Runs frames on the fixed clock; in a play session without a window yet, at real-time pace,
// and stops cleanly on Ctrl-C so that the quit notifications (and saving) still run.
class SessionPlatform final : public engine::Platform {
 public:
  SessionPlatform(engine::ScriptCursor script, bool realTime)
      : headless(std::move(script)), realTime(realTime), frameStart(Clock::now()) {}

  void PollEvents(engine::Engine& engine) override {
    if (interrupted) engine.RequestQuit();
    headless.PollEvents(engine);
  }
  float FrameDuration(engine::Engine& engine) override { return headless.FrameDuration(engine); }
  void EndFrame(engine::Engine&) override {
    if (!realTime) return;
    frameStart += std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(engine::Time::HeadlessDeltaTime));
    std::this_thread::sleep_until(frameStart);
  }
  void OpenURL(std::string_view url) override { headless.OpenURL(url); }
  bool FixedFrames() const override { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  engine::HeadlessPlatform headless;
  bool realTime;
  Clock::time_point frameStart;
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

  engine::EngineSettings settings;
  settings.dataDir = dataDir;
  settings.assetRoots = engine::Resources::DefaultRoots();
  settings.screenWidth = options.windowWidth;
  settings.screenHeight = options.windowHeight;
  settings.configOverrides = options.settings;

  RegisterGameComponents();
  engine::Engine engine(std::move(settings));
  bool realTime = options.Windowed();
  if (realTime) {
    engine::Log::Warning("app", "this build has no window yet: playing headless in real time (Ctrl-C quits)");
  }
  AddGameModules(engine);
  engine.SetPlatform(std::make_unique<SessionPlatform>(std::move(script), realTime));
  engine.AddDumpWriter([&engine](nlohmann::ordered_json& dump) { WriteGameDump(engine, dump); });
  engine.LoadSceneNow("Splash");
  engine.Run(options.frames);
  if (options.dumpState && !engine.WriteDump(*options.dumpState)) return 1;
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
  engine::ScriptCursor script;
  if (options.script) {
    engine::ParsedScript loaded = engine::LoadScript(*options.script);
    if (!loaded.Ok()) {
      std::cerr << "whirlix: " << loaded.error->Message(options.script->string()) << "\n";
      return 2;
    }
    script = engine::ScriptCursor(std::move(loaded.commands));
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  try {
    return Play(options, std::move(script));
  } catch (const std::exception& failure) {
    engine::Log::Error("app", failure.what());
    return 1;
  }
}

}  // namespace whirlix
