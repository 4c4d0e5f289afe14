#include "engine/core/TaskScheduler.h"

#include <utility>

#include "engine/core/Component.h"

namespace engine {
namespace {
// Waits are measured in float seconds against a double clock; a wait that is due within this
// margin counts as elapsed, so that WaitForSeconds(1) after 60 frames of 1/60 s resumes on the
// 60th frame rather than the 61st.
constexpr double DueMargin = 1e-6;
}  // namespace

void WaitForSeconds::await_suspend(Task::Handle handle) const {
  auto& promise = handle.promise();
  promise.resumeAt = promise.scheduler->Now() + static_cast<double>(seconds);
  promise.resumeFrame = promise.scheduler->Frame() + 1;
}

void NextFrame::await_suspend(Task::Handle handle) const {
  auto& promise = handle.promise();
  promise.resumeAt = promise.scheduler->Now();
  promise.resumeFrame = promise.scheduler->Frame() + 1;
}

TaskScheduler::~TaskScheduler() { Clear(); }

void TaskScheduler::Start(Component& owner, Task task) {
  Task::Handle handle = task.Release();
  if (!handle) return;
  handle.promise().scheduler = this;
  if (Step(handle)) tasks.push_back({handle, Ref<Component>(&owner)});
}

void TaskScheduler::StopAll(const Component& owner) {
  // Entries are only emptied here; ResumeDue may be walking the list.
  for (Entry& entry : tasks) {
    if (entry.handle && entry.owner.Get() == &owner) {
      entry.handle.destroy();
      entry.handle = {};
    }
  }
  // The task that is running now cannot be freed under its own feet: it ends when it returns.
  if (running && runningOwner == &owner) runningStopped = true;
  if (!running) std::erase_if(tasks, [](const Entry& e) { return !e.handle; });
}

bool TaskScheduler::Step(Task::Handle handle) {
  handle.resume();
  if (!handle.done()) return true;
  std::exception_ptr failure = handle.promise().failure;
  handle.destroy();
  if (failure) std::rethrow_exception(failure);
  return false;
}

void TaskScheduler::ResumeDue() {
  // Tasks started while resuming are appended and wait for the next pass.
  const std::size_t count = tasks.size();
  for (std::size_t i = 0; i < count; ++i) {
    Entry& entry = tasks[i];
    if (!entry.handle) continue;
    Component* owner = entry.owner.Get();
    if (!owner) {
      entry.handle.destroy();
      entry.handle = {};
      continue;
    }
    if (!owner->IsActiveAndEnabled()) continue;
    const auto& promise = entry.handle.promise();
    if (frame < promise.resumeFrame || promise.resumeAt > now + DueMargin) continue;
    Task::Handle handle = entry.handle;
    entry.handle = {};
    running = true;
    runningOwner = owner;
    runningStopped = false;
    bool alive = false;
    try {
      alive = Step(handle);
    } catch (...) {
      running = false;
      std::erase_if(tasks, [](const Entry& e) { return !e.handle; });
      throw;
    }
    running = false;
    if (alive && runningStopped) {
      handle.destroy();
      alive = false;
    }
    // `tasks` may have grown while the task ran; index again.
    if (alive) tasks[i].handle = handle;
  }
  std::erase_if(tasks, [](const Entry& e) { return !e.handle; });
}

void TaskScheduler::Clear() {
  for (Entry& entry : tasks) {
    if (entry.handle) entry.handle.destroy();
  }
  tasks.clear();
}

}  // namespace engine
