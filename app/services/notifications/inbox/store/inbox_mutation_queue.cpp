/*
 * Chains jobs through the entry's tail: finished waits for a job, swallows its error, so the next
 * job of the key can start, and erases the entry when none is queued.
 */
#include "app/services/notifications/inbox/store/inbox_mutation_queue.h"

#include <utility>

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

Future<bool> InboxMutationQueue::run(std::string key, Job job) {
  Entry& entry = _entries[key];
  // Counted before the job starts, since a job that ends at once lowers the count, and may erase
  // this entry, before run goes on.
  ++entry.queued;
  Task<bool> started = runJob(entry.tail, std::move(job));
  Task<void> tail = finished(this, key, started.future());
  // A job that finished at once may have let go of its key already.
  if (auto it = _entries.find(key); it != _entries.end() && !tail.future().isReady()) it->second.tail = tail.future();
  return started.future();
}

Task<bool> InboxMutationQueue::runJob(std::optional<Future<void>> previous, Job job) {
  if (previous) co_await *previous;  // never fails: see finished()
  Future<bool> running = job();
  co_return co_await running;
}

Task<void> InboxMutationQueue::finished(InboxMutationQueue* self, std::string key, Future<bool> job) {
  try {
    co_await job;
  } catch (...) {
  }
  auto it = self->_entries.find(key);
  if (it != self->_entries.end() && --it->second.queued == 0) self->_entries.erase(it);
}

}  // namespace korvel::app
