#pragma once
// EventQueue: how events from outside the frame loop reach the game. A service (an advert
// bridge, the local games service) posts a callable from any thread; the frame loop runs it at
// the start of a frame, on its own thread, after the delay asked for has passed in game time.
// Events that are due run in the order of their due time, and those due together in the order
// they were posted.

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class EventQueue {
 public:
  using Event = std::function<void()>;

  // Thread-safe. `delaySeconds` is game time from the current frame; 0 means the next delivery.
  void Post(Event event, double delaySeconds = 0);
  // Frame loop only: runs every event due at `now` (seconds of game time).
  void Deliver(double now);
  // Frame loop only: the game time the loop has reached, which Post measures delays from.
  void SetNow(double seconds);
  std::size_t Pending() const;
  void Clear();

 private:
  struct Entry {
    double due;
    std::uint64_t order;
    Event event;
  };
  mutable std::mutex mutex;
  std::vector<Entry> entries;
  double now = 0;
  std::uint64_t nextOrder = 0;
};

}  // namespace engine
