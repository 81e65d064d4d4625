/*
 * Keeps one executor timer per waiting id, so that an entry and its timer come and go together.
 * Adding drops whatever waits under the id before posting the new timer; firing takes the entry
 * out and hands its request on.
 */
#include "platform/plugins/local_notifications/notification_schedule.h"

#include <algorithm>
#include <utility>

namespace korvel::plugins {

NotificationSchedule::NotificationSchedule(toolkit::async::Executor& executor, Due due)
    : _executor(executor), _due(std::move(due)) {}

NotificationSchedule::~NotificationSchedule() {
  for (const auto& [id, waiting] : _waiting) _executor.cancel(waiting.timer);
}

void NotificationSchedule::add(NotificationRequest notification, time::WallTime at) {
  drop(notification.id);
  const int id = notification.id;
  // A time 10 s in the past gives -10 s, which is raised to zero.
  const time::Duration delay = std::max(time::Duration::zero(), at - _executor.clock().wallNow());
  // The timer goes with the schedule (the destructor cancels it), so `this` outlives it.
  const toolkit::async::Executor::TimerId timer = _executor.postAfter(delay, [this, id] { fire(id); });
  _waiting[id] = Waiting{std::move(notification), timer};
}

void NotificationSchedule::drop(int id) {
  const auto it = _waiting.find(id);
  if (it == _waiting.end()) return;
  _executor.cancel(it->second.timer);
  _waiting.erase(it);
}

std::vector<int> NotificationSchedule::ids() const {
  std::vector<int> ids;
  for (const auto& [id, waiting] : _waiting) ids.push_back(id);
  return ids;
}

void NotificationSchedule::fire(int id) {
  const auto it = _waiting.find(id);
  if (it == _waiting.end()) return;
  NotificationRequest due = std::move(it->second.request);
  // Erased before the call, so that `_due` may add the same id again and the new entry survives.
  _waiting.erase(it);
  _due(std::move(due));
}

}  // namespace korvel::plugins
