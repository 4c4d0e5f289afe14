#include "engine/services/GamesWorker.h"

#include <utility>
#include <vector>

#include "engine/core/EventQueue.h"
#include "engine/services/GamesDatabase.h"

namespace engine {
namespace {

struct LogLine {
  LogLevel level;
  std::string text;
};

// The lines of the job the worker is running; null on every other thread.
thread_local std::vector<LogLine>* jobLog = nullptr;

void Write(std::vector<LogLine>& lines) {
  for (const LogLine& line : lines) Log::Write(line.level, "games", line.text);
  lines.clear();
}

}  // namespace

void GamesLog(LogLevel level, std::string_view message) {
  if (jobLog) {
    jobLog->push_back({level, std::string(message)});
  } else {
    Log::Write(level, "games", message);
  }
}

struct GamesWorker::Job {
  Job(std::string what, Work work, Finish finish)
      : what(std::move(what)), work(std::move(work)), finish(std::move(finish)) {}

  std::string what;
  Work work;
  Finish finish;
  // Written on the lane, read once the job is handed back.
  bool ok = false;
  std::vector<LogLine> logs;
};

GamesWorker::GamesWorker(EventQueue& events, Opener open, WorkerMode mode)
    : events(events), open(std::move(open)), lane(mode) {}

GamesWorker::~GamesWorker() {
  Stop();
}

void GamesWorker::Submit(std::string what, Work work, Finish finish) {
  auto job = std::make_shared<Job>(std::move(what), std::move(work), std::move(finish));
  if (stopping || !lane.Post([this, job] {
        Run(*job);
        Post(job);
      })) {
    Refuse(job);
    events.Post([job] { Finished(*job); });
  }
}

void GamesWorker::RunNow(std::string what, Work work, Finish finish) {
  auto job = std::make_shared<Job>(std::move(what), std::move(work), std::move(finish));
  if (stopping || !lane.Post([this, job] { Run(*job); })) {
    Refuse(job);
  } else {
    // Every job handed over before this one runs first, in order.
    lane.Flush();
  }
  Finished(*job);
}

GamesDatabase* GamesWorker::Idle() {
  GamesDatabase* store = nullptr;
  RunNow(
      "opening games.db", [&](GamesDatabase& db) { store = &db; }, nullptr);
  return store;
}

void GamesWorker::Stop() {
  stopping = true;
  lane.Stop();
  database.reset();
}

void GamesWorker::Refuse(const std::shared_ptr<Job>& job) {
  job->logs.push_back({LogLevel::Error, job->what + ": the games service has shut down"});
}

void GamesWorker::Post(const std::shared_ptr<Job>& job) {
  // While stopping, the frame loop waits in Stop and delivers nothing more: the lines are
  // written now, so that a failed last write is still in the log.
  if (stopping) Write(job->logs);
  events.Post([job] { Finished(*job); });
}

void GamesWorker::Run(Job& job) {
  // A job without work only keeps its place in the order: it needs no store.
  job.ok = !job.work;
  if (job.ok) return;
  jobLog = &job.logs;
  try {
    if (!database) database = open();
    for (int attempt = 0; !job.ok; ++attempt) {
      try {
        job.work(*database);
        job.ok = true;
      } catch (const GamesDatabaseError& error) {
        if (attempt > 0 || !error.Unusable()) throw;
        // Damaged under the running game: set it aside and carry the job out on a new file.
        try {
          database->StartOver(error.what());
        } catch (...) {
          database.reset();  // opened afresh by the next job
          throw;
        }
      }
    }
  } catch (const std::exception& error) {
    GamesLog(LogLevel::Error, job.what + ": " + error.what());
  }
  jobLog = nullptr;
}

void GamesWorker::Finished(Job& job) {
  Write(job.logs);
  if (job.finish) job.finish(job.ok);
}

}  // namespace engine
