/*
 * Posting, counting and clearing all work on one list under the mutex, while delivery moves the
 * due entries into a local list first and runs them from there.
 */
#include "engine/core/EventQueue.h"

#include <algorithm>

namespace engine {

void EventQueue::Post(Event event, double delaySeconds) {
  std::lock_guard lock(mutex);
  entries.push_back({now + std::max(0.0, delaySeconds), nextOrder++, std::move(event)});
}

void EventQueue::SetNow(double seconds) {
  std::lock_guard lock(mutex);
  now = seconds;
}

void EventQueue::Deliver(double until) {
  std::vector<Entry> due;
  {
    std::lock_guard lock(mutex);
    // The 1e-9 still lets an event through when rounding leaves its due time a hair past `until`.
    auto notDue = std::stable_partition(entries.begin(), entries.end(),
                                        [&](const Entry& e) { return e.due <= until + 1e-9; });
    due.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(notDue));
    entries.erase(entries.begin(), notDue);
  }
  // Entries are stored in posting order, so they need sorting: posted at time 0 with delays 2 and
  // 1, the second runs first.
  std::stable_sort(due.begin(), due.end(), [](const Entry& a, const Entry& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // Outside the lock: an event may post further events (they wait for the next delivery).
  for (Entry& entry : due) entry.event();
}

std::size_t EventQueue::Pending() const {
  std::lock_guard lock(mutex);
  return entries.size();
}

void EventQueue::Clear() {
  std::lock_guard lock(mutex);
  entries.clear();
}

}  // namespace engine
