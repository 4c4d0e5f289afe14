// What one headless frame of the main menu costs once the game has settled: time, and heap
// allocations. Run it through scripts/bench; docs/performance.md keeps the figures.
//
// The binary replaces the global operator new and delete with counting ones, so the
// "allocs_per_frame" counter is every allocation made while the frames run, whoever makes it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/platform/headless/HeadlessPlatform.h"
#include "support/TestEngine.h"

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

// Frames run before measuring: the splash (one second) and the menu's first second, so that
// every start-up allocation and scene load is behind us.
constexpr int SettleFrames = 120;

void MainMenuFrame(benchmark::State& state) {
  whirlix::testing::TestEngine game;
  // As `whirlix --headless` runs: the headless platform, with an empty script.
  game.engine.SetPlatform(std::make_unique<engine::HeadlessPlatform>());
  game.engine.LoadSceneNow("Splash");
  game.RunFrames(SettleFrames);
  if (game.engine.SceneName() != "MainMenu") {
    state.SkipWithError("the main menu did not load");
    return;
  }
  long long allocationsBefore = allocationCount.load();
  for (auto _ : state) game.engine.RunFrame();
  long long allocations = allocationCount.load() - allocationsBefore;
  state.counters["allocs_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

BENCHMARK(MainMenuFrame)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
