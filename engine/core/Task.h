#pragma once
// Resumable tasks: C++20 coroutines that the frame loop resumes.
//
//   Task Blink() {
//     while (true) { light.SetActive(!light.ActiveSelf()); co_await WaitForSeconds(0.5f); }
//   }
//   ...  StartCoroutine(Blink());
//
// A task is owned by the component that started it and ends when that component is destroyed.
// `co_await WaitForSeconds(s)` resumes on the frame loop once `s` seconds of game time have
// passed; `co_await NextFrame()` resumes on the next frame. Tasks are lazy until started.

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

class TaskScheduler;

class Task {
 public:
  struct promise_type {
    // The scheduler that runs the task, set when it is started.
    TaskScheduler* scheduler = nullptr;
    std::exception_ptr failure;
    // The task resumes at the first resume pass of frame `resumeFrame` or later whose game
    // time has reached `resumeAt` (seconds); the awaiters set both. A wait never ends in the
    // frame it began.
    double resumeAt = 0;
    long long resumeFrame = 0;

    Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task() = default;
  explicit Task(Handle handle) : handle(handle) {}
  Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle) handle.destroy();
      handle = std::exchange(other.handle, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (handle) handle.destroy();
  }

  // Hands the coroutine over (to the scheduler).
  Handle Release() { return std::exchange(handle, {}); }
  bool Valid() const { return static_cast<bool>(handle); }

 private:
  Handle handle;
};

// Suspends the task until `seconds` of game time have passed.
struct WaitForSeconds {
  explicit WaitForSeconds(float seconds) : seconds(seconds) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle handle) const;
  void await_resume() const noexcept {}
  float seconds;
};

// Suspends the task until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Task::Handle handle) const;
  void await_resume() const noexcept {}
};

}  // namespace engine
