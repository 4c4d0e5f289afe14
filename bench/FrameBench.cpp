// What one headless frame of the main menu costs once the game has settled: time, and heap
// allocations; and the same for a frame with the car driving and every particle system of the
// car alive, with the physics step's share of it. Run it through scripts/bench;
// docs/performance.md keeps the figures.
//
// The binary replaces the global operator new and delete with counting ones, so the
// "allocs_per_frame" counter is every allocation made while the frames run, whoever makes it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/particles/ParticleSystem.h"
#include "game/driving/PlatformRotation.h"
#include "game/driving/Player.h"
#include "support/TestEngine.h"

#include "BenchGame.h"

namespace {

std::atomic<long long> allocationCount{0};

void* Allocate(std::size_t size) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  allocationCount.fetch_add(1, std::memory_order_relaxed);
  std::size_t align = static_cast<std::size_t>(alignment);
  std::size_t rounded = (size + align - 1) / align * align;
  if (void* memory = std::aligned_alloc(align, rounded ? rounded : align)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return AllocateAligned(size, alignment);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}

namespace {

void MainMenuFrame(benchmark::State& state) {
  whirlix::testing::TestEngine game;
  if (!whirlix::bench::SettleInMainMenu(game)) {
    state.SkipWithError("the main menu did not load");
    return;
  }
  // The games service signs in on its worker after social.delay_ms: the timed frames start
  // once it and what it asks for have arrived, so that they are the steady frame.
  if (!whirlix::bench::SettleUntilQuiet(game)) {
    state.SkipWithError("the games service did not settle");
    return;
  }
  long long allocationsBefore = allocationCount.load();
  for (auto _ : state) game.engine.RunFrame();
  long long allocations = allocationCount.load() - allocationsBefore;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK(MainMenuFrame)->Repetitions(9)->ReportAggregatesOnly(true);

// ---- driving ---------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The clock of the physics steps inside the frames: StepStart's FixedUpdate runs after every
// other component's (it is the last one added), right before the modules' physics steps, and
// StepEnd's PhysicsStep right after the physics module's (it is the last module added). Between
// the two: the simulation and its contact callbacks.
struct StepClock {
  Clock::time_point start;
  Clock::duration physics{};
  long long steps = 0;
};

class StepStart final : public engine::Component {
 public:
  explicit StepStart(StepClock& clock) : clock(&clock) {}
  void FixedUpdate() override { clock->start = Clock::now(); }

 private:
  StepClock* clock;
};

class StepEnd final : public engine::EngineModule {
 public:
  explicit StepEnd(StepClock& clock) : clock(&clock) {}
  void PhysicsStep(engine::Engine&, float) override {
    clock->physics += Clock::now() - clock->start;
    ++clock->steps;
  }

 private:
  StepClock* clock;
};

// The main menu with the autopilot driving the car, its crash smoke and wheel smoke playing
// next to the exhaust, the platform turning at the argument's degrees per second; the frames are
// the same as MainMenuFrame's otherwise. At the menu's 50 the tyres never skid, so the wheel
// systems play without emitting; at 150 (a long run's speed) they smoke whenever the car slides
// sideways fast enough.
void DrivingFrame(benchmark::State& state) {
  whirlix::testing::TestEngine game;
  whirlix::Player* car = whirlix::bench::DriveInMainMenu(game);
  if (!car) {
    state.SkipWithError("the main menu did not load with a car");
    return;
  }
  if (!whirlix::bench::SettleUntilQuiet(game)) {
    state.SkipWithError("the games service did not settle");
    return;
  }
  std::vector<engine::ParticleSystem*> systems = whirlix::bench::CarParticles(*car);
  // The car smokes as it would just after a crash and while its tyres skid, but drives on.
  for (engine::ParticleSystem* system : systems) system->Play();
  game.Get("/Base/Platform").RequireComponent<whirlix::PlatformRotation>().speed =
      static_cast<float>(state.range(0));
  StepClock clock;
  game.engine.World().CreateObject("StepClock").AddComponent<StepStart>(clock);
  game.engine.AddModule(std::make_unique<StepEnd>(clock));
  game.RunFrames(60);
  clock = {};

  long long allocationsBefore = allocationCount.load();
  long long particles = 0, alive = 0;
  Clock::time_point began = Clock::now();
  for (auto _ : state) {
    game.engine.RunFrame();
    for (engine::ParticleSystem* system : systems) {
      particles += system->ParticleCount();
      alive += system->IsAlive() ? 1 : 0;
    }
  }
  Clock::duration total = Clock::now() - began;
  long long allocations = allocationCount.load() - allocationsBefore;
  if (car->IsDead()) state.SkipWithError("the car crashed");
  auto perFrame = [&](double value) {
    return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
  };
  state.counters["allocs_per_frame"] = perFrame(static_cast<double>(allocations));
  state.counters["steps_per_frame"] = perFrame(static_cast<double>(clock.steps));
  state.counters["physics_us_per_frame"] =
      perFrame(std::chrono::duration<double, std::micro>(clock.physics).count());
  state.counters["physics_share"] =
      std::chrono::duration<double>(clock.physics) / std::chrono::duration<double>(total);
  state.counters["particles"] = perFrame(static_cast<double>(particles));
  state.counters["systems_alive"] = perFrame(static_cast<double>(alive));
  state.counters["systems"] = static_cast<double>(systems.size());
}

BENCHMARK(DrivingFrame)->Arg(50)->Arg(150)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
