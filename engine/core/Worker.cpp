#include "engine/core/Worker.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/CrashReport.h"

namespace engine {
namespace {

// The lanes that work between frames. Reached once by every lane's constructor, so it is made
// before the first lane and outlives the last (a lane may be a function's static).
struct BetweenFrameLanes {
  std::mutex mutex;
  std::vector<Worker*> lanes;

  static BetweenFrameLanes& Instance() {
    static BetweenFrameLanes instance;
    return instance;
  }
  bool Has(Worker* lane) {
    std::lock_guard lock(mutex);
    return std::find(lanes.begin(), lanes.end(), lane) != lanes.end();
  }
};

}  // namespace

Worker::Worker(WorkerMode mode) : mode(mode) {
  BetweenFrameLanes& registry = BetweenFrameLanes::Instance();
  if (mode != WorkerMode::BetweenFrames) return;
  std::lock_guard lock(registry.mutex);
  registry.lanes.push_back(this);
}

Worker::~Worker() {
  Stop();
  if (mode != WorkerMode::BetweenFrames) return;
  BetweenFrameLanes& registry = BetweenFrameLanes::Instance();
  std::lock_guard lock(registry.mutex);
  std::erase(registry.lanes, this);
}

bool Worker::Post(Job job) {
  std::lock_guard lock(mutex);
  if (stopping) return false;
  jobs.push_back(std::move(job));
  if (mode == WorkerMode::Thread) {
    if (!thread.joinable()) thread = std::thread([this] { Loop(); });
    wake.notify_one();
  }
  return true;
}

void Worker::Flush() {
  if (mode == WorkerMode::Thread) {
    std::unique_lock lock(mutex);
    idle.wait(lock, [&] { return jobs.empty() && !running; });
    return;
  }
  for (;;) {
    {
      std::lock_guard lock(mutex);
      // A job that flushes its own lane finds itself running: the rest comes after it.
      if (jobs.empty() || running) return;
    }
    RunOne();
  }
}

void Worker::Stop() {
  {
    std::lock_guard lock(mutex);
    if (stopping) return;
    stopping = true;
    wake.notify_all();
  }
  if (mode == WorkerMode::Thread) {
    if (thread.joinable()) thread.join();
    return;
  }
  // What was handed over still runs, here, as the thread would have run it before ending.
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (jobs.empty() || running) return;
    }
    RunOne();
  }
}

std::size_t Worker::Pending() const {
  std::lock_guard lock(mutex);
  return jobs.size() + (running ? 1 : 0);
}

void Worker::RunOne() {
  Job job;
  {
    std::lock_guard lock(mutex);
    if (jobs.empty() || running) return;
    job = std::move(jobs.front());
    jobs.pop_front();
    running = true;
  }
  try {
    job();
  } catch (...) {
    std::lock_guard lock(mutex);
    running = false;
    throw;
  }
  std::lock_guard lock(mutex);
  running = false;
}

void Worker::Loop() {
  // A crash on this thread (a stack overflow included) still leaves its report.
  CrashReport::PrepareThread();
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [&] { return stopping || !jobs.empty(); });
    if (jobs.empty()) return;  // stopping, with everything handed over done
    Job job = std::move(jobs.front());
    jobs.pop_front();
    running = true;
    lock.unlock();
    job();
    lock.lock();
    running = false;
    if (jobs.empty()) idle.notify_all();
  }
}

void RunWorkBetweenFrames() {
  BetweenFrameLanes& registry = BetweenFrameLanes::Instance();
  std::vector<Worker*> lanes;
  {
    std::lock_guard lock(registry.mutex);
    if (registry.lanes.empty()) return;
    lanes = registry.lanes;
  }
  // A job may make or end a lane: each is looked up again before it runs.
  for (Worker* lane : lanes) {
    if (registry.Has(lane)) lane->RunOne();
  }
}

}  // namespace engine
