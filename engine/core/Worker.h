#pragma once
// Worker: one lane of work that the frame loop hands over and does not wait for (the games
// service's store, the profile's key stock). Jobs run one at a time, in the order given.
//
// Where the build has threads a lane is a thread of its own, started at the first job. A
// browser build without threads (Emscripten without pthreads) has none: there a lane keeps its
// jobs, and the frame loop runs them between frames (RunWorkBetweenFrames, which Engine calls at
// the end of every frame, running or paused). The code that hands work over is the same in both
// modes; only where the job runs differs. Tests pick BetweenFrames on the desktop too.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace engine {

enum class WorkerMode { Thread, BetweenFrames };

// Thread, or BetweenFrames in a build without threads.
constexpr WorkerMode DefaultWorkerMode() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return WorkerMode::BetweenFrames;
#else
  return WorkerMode::Thread;
#endif
}

class Worker {
 public:
  using Job = std::function<void()>;

  explicit Worker(WorkerMode mode = DefaultWorkerMode());
  // Stops the lane (below).
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  WorkerMode Mode() const { return mode; }
  // Hands the job over; false (the job dropped) once the lane has stopped. Any thread.
  bool Post(Job job);
  // Returns once every job handed over so far has run: waits for the thread, or, between
  // frames, runs them here and now.
  void Flush();
  // Runs every job handed over, then ends the lane; later jobs are refused. Runs once.
  void Stop();
  // Jobs handed over and not yet finished.
  std::size_t Pending() const;

 private:
  friend void RunWorkBetweenFrames();
  // Between frames: runs the oldest job waiting, if any.
  void RunOne();
  void Loop();

  const WorkerMode mode;
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::deque<Job> jobs;
  bool running = false;  // a job has left the list and not finished
  bool stopping = false;
  std::thread thread;
};

// Runs the oldest waiting job of every lane that works between frames (at most one each, so a
// long list spreads over frames). The frame loop calls it; so may a test that stands in for one.
void RunWorkBetweenFrames();

}  // namespace engine
