#pragma once
// TaskScheduler: runs the resumable tasks (Task.h) of one engine on its frame loop.
//
// Each task belongs to the component that started it. Once per frame, after Update, the
// scheduler resumes every task whose wait has elapsed, in the order the tasks were started.
// A task whose owner is destroyed ends there (its frame is freed, it never resumes); a task
// whose owner is inactive or disabled waits, and resumes once its owner runs again and the
// wait has elapsed. An exception escaping a task is a programming mistake: it is rethrown from
// the frame loop.

#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Task.h"

namespace engine {

class Component;

class TaskScheduler {
 public:
  TaskScheduler() = default;
  ~TaskScheduler();
  TaskScheduler(const TaskScheduler&) = delete;
  TaskScheduler& operator=(const TaskScheduler&) = delete;

  // Game time in seconds, as the frame loop advances it.
  double Now() const { return now; }
  void SetNow(double seconds) { now = seconds; }
  // The frame being run, counted from 0.
  long long Frame() const { return frame; }
  void SetFrame(long long value) { frame = value; }

  // Runs the task at once up to its first wait, then keeps it until it ends.
  void Start(Component& owner, Task task);
  void StopAll(const Component& owner);
  // Resumes the tasks whose waits have elapsed (once each per call).
  void ResumeDue();
  // Ends every task (the engine is shutting down).
  void Clear();

  std::size_t Count() const { return tasks.size(); }

 private:
  struct Entry {
    Task::Handle handle;
    Ref<Component> owner;
  };
  // Runs the task one step; answers false when it has ended (and frees it).
  bool Step(Task::Handle handle);

  std::vector<Entry> tasks;
  double now = 0;
  long long frame = 0;
  // The task being resumed, so that StopAll from inside it ends it safely.
  bool running = false;
  bool runningStopped = false;
  const Component* runningOwner = nullptr;
};

}  // namespace engine
