#pragma once
// GamesWorker: the one lane of work (engine/core/Worker.h: a thread of its own, or tasks between
// frames in a build without threads) that owns the games service's store (GamesDatabase) and
// does all of its work, so that a slow disk, a lock held by another process or a large ranking
// never holds up the frame loop.
//
// The frame loop hands over a job (work for the store and a finish for the frame loop) and
// goes on. Jobs run one at a time, in the order given; each job's finish is then posted to the
// engine's event queue, so it runs on the frame loop at the next delivery. RunNow instead waits
// for the job and runs its finish before returning: for fixed frames (headless runs and tests,
// where the same input must give the same frames) and for tests and tools that read the store.
//
// The store is opened by the worker at the first job (and again at the next job while it cannot
// be). A job that finds the file damaged (GamesDatabaseError::Unusable) sets it aside, starts a
// new one and runs once more, so the write it carried is not lost.
//
// Log lines written on the worker (GamesLog) are kept with their job and written on the frame
// loop just before its finish, so the log is only ever touched from one thread at a time.
//
// Stop (shutdown) runs every job already handed over, then ends the lane: a write whose finish
// said it worked is on disk, and so is every one handed over before the stop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Worker.h"

namespace engine {

class EventQueue;
class GamesDatabase;

// Logs a line of the games service: on the worker, kept with the job that runs; anywhere else,
// written at once.
void GamesLog(LogLevel level, std::string_view message);

class GamesWorker {
 public:
  using Opener = std::function<std::unique_ptr<GamesDatabase>()>;
  // Work on the store, on the worker. Throwing GamesDatabaseError fails the job.
  using Work = std::function<void(GamesDatabase&)>;
  // On the frame loop once the work is done: whether it worked.
  using Finish = std::function<void(bool ok)>;

  GamesWorker(EventQueue& events, Opener open, WorkerMode mode = DefaultWorkerMode());
  ~GamesWorker();
  GamesWorker(const GamesWorker&) = delete;
  GamesWorker& operator=(const GamesWorker&) = delete;

  // Hands the job over; its finish comes through the event queue. `what` names it in the log.
  void Submit(std::string what, Work work, Finish finish);
  // Runs the job and its finish before returning (waiting for every job handed over before it).
  void RunNow(std::string what, Work work, Finish finish);
  // Waits until the store is open and every job handed over so far has run; answers the store,
  // or null when it cannot be opened. The store is then the caller's until the next job.
  GamesDatabase* Idle();
  // Runs what was handed over and ends the lane. Later jobs fail at once.
  void Stop();

 private:
  struct Job;
  void Run(Job& job);
  // On the lane, after the work: hands the finish to the frame loop.
  void Post(const std::shared_ptr<Job>& job);
  // A job that cannot run any more: its finish says it failed.
  void Refuse(const std::shared_ptr<Job>& job);
  static void Finished(Job& job);

  EventQueue& events;
  Opener open;
  // The lane's alone (opened by its first job).
  std::unique_ptr<GamesDatabase> database;
  std::atomic<bool> stopping = false;
  // Last, so that it stops (running what it holds) before the store and the queue go.
  Worker lane;
};

}  // namespace engine
