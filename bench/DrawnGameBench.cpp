// The game as it is drawn: what a frame costs at 1280 x 720 with the OpenGL renderer on
// Mesa's llvmpipe, and how long the game takes from constructing the engine to the first frame
// of the main menu on the screen, leaving out the splash's wait. docs/performance.md keeps
// the figures.
//
// Both draw into a hidden window on SDL's offscreen driver (no display needed) and wait for the
// GPU at the end of every timed frame by reading one pixel back, so that a frame's time is the
// time until its picture exists, not until its commands are queued. Each start-up runs in a
// child process forked for it, so that each is the first of its process.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/core/World.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"
#include "engine/render/gl/GlRenderer.h"
#include "game/driving/Player.h"
#include "support/TestEngine.h"

#include "BenchGame.h"

namespace whirlix::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int ScreenWidth = 1280, ScreenHeight = 720;

double Milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The `share` quantile of the ascending `sorted` values, interpolated between neighbours (0.5:
// the median).
double Quantile(const std::vector<double>& sorted, double share) {
  double at = share * static_cast<double>(sorted.size() - 1);
  std::size_t below = static_cast<std::size_t>(at);
  std::size_t above = std::min(below + 1, sorted.size() - 1);
  return sorted[below] + (sorted[above] - sorted[below]) * (at - static_cast<double>(below));
}

std::string RendererLabel(const engine::GlContext& context) {
  const char* threads = std::getenv("LP_NUM_THREADS");
  return context.RendererName() + ", LP_NUM_THREADS=" + (threads ? threads : "unset");
}

// ---- start-up --------------------------------------------------------------------------------

// Added after the renderer: at the end of each frame's drawing it waits for the GPU and notes
// the time, and when a scene has been built it keeps the end of the drawing that came before
// the load.
class DrawClock final : public engine::EngineModule {
 public:
  void Render(engine::Engine& engine) override {
    FinishFrame(*engine::Graphics::Of(engine).Device());
    drawn = Clock::now();
  }
  void SceneLoaded(engine::Engine&) override {
    loadBegan = drawn;
    loaded = Clock::now();
  }

  Clock::time_point drawn;
  Clock::time_point loadBegan;
  Clock::time_point loaded;
};

// One start-up's times, in milliseconds, as the child process sends them back.
struct StartTimes {
  double engine = 0;    // the engine constructed, the game's components and modules added
  double context = 0;   // the hidden window and its GL context
  double renderer = 0;  // the GlRenderer (its shaders and primitives)
  double splash = 0;    // the splash scene loaded and its first frame drawn
  double menu = 0;      // from the end of the last splash frame's drawing: the menu's load and
                        // its first frame drawn
  double menuLoad = 0;  // of which the load (the scene built)
  double wait = 0;      // the splash frames after the first, up to the menu's load (left out)
  int splashFrames = 0;
  char rendererName[96] = {};
  char error[160] = {};
};

void Copy(char* to, std::size_t size, const std::string& text) {
  text.copy(to, size - 1);
  to[std::min(size - 1, text.size())] = 0;
}

// The start of `whirlix --render-offscreen --window 1280x720`, in the order the game makes it
// (game/app/GameMain.cpp): the engine and the game's modules, then the context and the
// renderer, then the splash; frames until the splash's HudSplashScreen has counted its second
// down and the menu is loaded; then the menu's first frame.
StartTimes StartOnce(const std::filesystem::path& dataDir) {
  StartTimes times;
  std::unique_ptr<engine::GlContext> context;
  std::optional<testing::TestEngine> game;
  Clock::time_point start = Clock::now();
  game.emplace(std::vector<std::filesystem::path>{},
               std::vector<std::pair<std::string, std::string>>{}, dataDir);
  engine::Engine& engine = game->engine;
  engine.Input().SetScreenSize(ScreenWidth, ScreenHeight);
  engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>());
  Clock::time_point engineMade = Clock::now();
  std::string why;
  context = DrawingContext(ScreenWidth, ScreenHeight, why);
  if (!context) {
    Copy(times.error, sizeof times.error, "no OpenGL context: " + why);
    return times;
  }
  Clock::time_point contextMade = Clock::now();
  engine.AddModule(std::make_unique<engine::GlRenderer>());
  Clock::time_point rendererMade = Clock::now();
  auto& clock = static_cast<DrawClock&>(engine.AddModule(std::make_unique<DrawClock>()));
  engine.LoadSceneNow("Splash");
  engine.RunFrame();
  Clock::time_point splashDrawn = clock.drawn;
  times.splashFrames = 1;
  for (; engine.SceneName() == "Splash" && times.splashFrames < 600; ++times.splashFrames) {
    engine.RunFrame();
  }
  if (engine.SceneName() != "MainMenu") {
    Copy(times.error, sizeof times.error, "the splash did not load the main menu");
    return times;
  }
  engine.RunFrame();
  Clock::time_point menuDrawn = clock.drawn;

  times.engine = Milliseconds(engineMade - start);
  times.context = Milliseconds(contextMade - engineMade);
  times.renderer = Milliseconds(rendererMade - contextMade);
  times.splash = Milliseconds(splashDrawn - rendererMade);
  times.menu = Milliseconds(menuDrawn - clock.loadBegan);
  times.menuLoad = Milliseconds(clock.loaded - clock.loadBegan);
  times.wait = Milliseconds(clock.loadBegan - splashDrawn);
  Copy(times.rendererName, sizeof times.rendererName, RendererLabel(*context));
  return times;
}

// StartOnce in a child process forked from this one, so that every start-up is a first one:
// Mesa's driver loaded, SDL's video started, LLVM set up, as at the start of the game (the
// libraries linked into the program are loaded already, as they are when main() begins).
StartTimes StartInChild(const std::filesystem::path& dataDir) {
  StartTimes times;
  int channel[2];
  if (pipe(channel) != 0) {
    Copy(times.error, sizeof times.error, "no pipe");
    return times;
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    StartTimes measured;
    try {
      measured = StartOnce(dataDir);
    } catch (const std::exception& failure) {
      Copy(measured.error, sizeof measured.error, failure.what());
    }
    ssize_t written = write(channel[1], &measured, sizeof measured);
    _exit(written == sizeof measured ? 0 : 1);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    Copy(times.error, sizeof times.error, "cannot fork");
    return times;
  }
  std::size_t got = 0;
  auto* bytes = reinterpret_cast<char*>(&times);
  while (got < sizeof times) {
    ssize_t n = read(channel[0], bytes + got, sizeof times - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (got != sizeof times || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    times = {};
    Copy(times.error, sizeof times.error, "the start-up's process failed");
  }
  return times;
}

// From just before the engine is constructed to the end of the first frame of "MainMenu" drawn
// (GPU work finished), at 1280 x 720, each in a process of its own (StartInChild), leaving out
// the frames in which the splash waits out its second. StartUp's time is
//   (first splash frame done - start) + (first menu frame drawn - end of the last splash frame).
// The argument 0 starts over an empty data folder (a first launch, which writes a new profile);
// 1 over a folder where a headless session has saved a profile (a returning player).
void StartUp(benchmark::State& state) {
  testing::TempDir data;
  if (state.range(0) == 1) {
    testing::TestEngine before({}, {}, data.Path());
    if (!SettleInMainMenu(before)) {
      state.SkipWithError("the main menu did not load");
      return;
    }
    before.engine.Shutdown();  // the quit notifications save the profile
  }
  bool warm = DrawingContextsMade() > 0;
  StartTimes times;
  for (auto _ : state) {
    times = StartInChild(data.Path());
    if (times.error[0]) {
      state.SkipWithError(times.error);
      return;
    }
    state.SetIterationTime(
        (times.engine + times.context + times.renderer + times.splash + times.menu) / 1000);
  }
  state.counters["engine_ms"] = times.engine;
  state.counters["context_ms"] = times.context;
  state.counters["renderer_ms"] = times.renderer;
  state.counters["splash_ms"] = times.splash;
  state.counters["menu_ms"] = times.menu;
  state.counters["menu_load_ms"] = times.menuLoad;
  state.counters["splash_wait_ms"] = times.wait;
  state.counters["splash_frames"] = times.splashFrames;
  state.SetLabel(std::string(times.rendererName) +
                 (warm ? "; this process had made a GL context before" : ""));
}

BENCHMARK(StartUp)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- a drawn frame ---------------------------------------------------------------------------

// What the renderer has to draw: active, enabled cameras, mesh renderers and texts.
struct SceneCounts {
  int cameras = 0, meshes = 0, texts = 0;
};

SceneCounts CountScene(engine::Engine& engine) {
  SceneCounts counts;
  engine.World().ForEachComponent([&counts](engine::Component& component) {
    if (!component.IsActiveAndEnabled()) return;
    if (dynamic_cast<engine::Camera*>(&component)) ++counts.cameras;
    if (dynamic_cast<engine::MeshRenderer*>(&component)) ++counts.meshes;
    if (dynamic_cast<engine::TextMesh*>(&component)) ++counts.texts;
  });
  return counts;
}

// Frames drawn after the settling ones and before the timed ones, so that the renderer's lists,
// buffers and shaders have reached the scene's size and the driver's caches are warm.
constexpr int WarmFrames = 120;
constexpr int TimedFrames = 600;

// One frame of the main menu with the autopilot driving the car on the turning platform, drawn
// at 1280 x 720: the engine's whole frame (input, physics, updates, the renderer's drawing of
// every camera, its particles and texts) and the GPU's work on it. The iterations are the 600
// frames themselves, each timed on its own (manual time); `median_ms` is their median, the
// benchmark's time their mean. `fragments_per_pixel` counts, in one more frame, the mesh
// fragments each pixel was given.
void DrawnFrame(benchmark::State& state) {
  std::string why;
  // Made before the game and so gone after it: the renderer frees its GL objects first.
  std::unique_ptr<engine::GlContext> context = DrawingContext(ScreenWidth, ScreenHeight, why);
  if (!context) {
    state.SkipWithError(("no OpenGL context: " + why).c_str());
    return;
  }
  testing::TestEngine game;
  game.engine.Input().SetScreenSize(ScreenWidth, ScreenHeight);
  auto& renderer = static_cast<engine::GlRenderer&>(
      game.engine.AddModule(std::make_unique<engine::GlRenderer>()));
  engine::GraphicsDevice& device = renderer;
  Player* car = DriveInMainMenu(game);
  if (!car) {
    state.SkipWithError("the main menu did not load with a car");
    return;
  }
  game.RunFrames(WarmFrames);
  FinishFrame(device);

  std::vector<double> frames;
  frames.reserve(TimedFrames);
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    game.engine.RunFrame();
    FinishFrame(device);
    Clock::duration took = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    frames.push_back(Milliseconds(took));
  }
  if (car->IsDead()) state.SkipWithError("the car crashed");
  if (frames.empty()) return;
  std::sort(frames.begin(), frames.end());
  state.counters["median_ms"] = Quantile(frames, 0.5);
  state.counters["p90_ms"] = Quantile(frames, 0.9);
  state.counters["max_ms"] = frames.back();
  state.counters["frames"] = static_cast<double>(frames.size());
  // How often a pixel is drawn, on average: the cost of hidden fragments, which a software
  // rasteriser and a phone's GPU both pay.
  renderer.CountFragments(true);
  game.engine.RunFrame();
  const engine::PixelImage counted = renderer.ReadPixels();
  renderer.CountFragments(false);
  double fragments = 0;
  for (std::size_t i = 0; i < counted.rgba.size(); i += 4) fragments += counted.rgba[i];
  if (!counted.Empty())
    state.counters["fragments_per_pixel"] = fragments / (double(counted.width) * counted.height);
  SceneCounts counts = CountScene(game.engine);
  state.counters["cameras"] = counts.cameras;
  state.counters["meshes"] = counts.meshes;
  state.counters["texts"] = counts.texts;
  state.SetLabel(RendererLabel(*context));
}

BENCHMARK(DrawnFrame)->Iterations(TimedFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace whirlix::bench
