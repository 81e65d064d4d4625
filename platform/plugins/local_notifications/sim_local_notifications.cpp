/*
 * Plays a notification centre with two maps by id: requests waiting on executor timers, and
 * notifications on screen. Immediate and scheduled notifications meet in display(), which also
 * appends to the history. The user's acts look the notification up on screen and publish a
 * response to the listener that initialize() set. Futures are answered through the executor.
 */
#include "platform/plugins/local_notifications/sim_local_notifications.h"

#include <chrono>
#include <stdexcept>

#include "platform/plugins/common/answer.h"

namespace korvel::plugins {

SimLocalNotifications::~SimLocalNotifications() {
  *_alive = false;
  for (const auto& [id, pending] : _pending) _executor.cancel(pending.timer);
}

toolkit::async::Future<bool> SimLocalNotifications::initialize(NotificationAppIdentity identity,
                                                               ResponseListener onResponse) {
  ++_initializeCalls;
  const bool took = _supported && _initializeAnswer;
  // A refused registration leaves the earlier identity and listener in place.
  if (took) {
    _identity = std::move(identity);
    _responses.set(std::move(onResponse));
  }
  return answerWith(_executor, took);
}

void SimLocalNotifications::display(NotificationRequest n) {
  ShownNotification shown{n.id, std::move(n.title), std::move(n.body), std::move(n.payload), std::move(n.button)};
  // Copied here first, since the next line moves `shown` away. The map keeps only the latest under
  // an id, while the history keeps each showing.
  _onScreen[shown.id] = shown;
  _shown.push_back(std::move(shown));
}

toolkit::async::Future<void> SimLocalNotifications::show(NotificationRequest notification) {
  if (!_supported || _refuse > 0) {
    // After refuseNext(2), two calls fail and the third shows. A refused call leaves a
    // notification scheduled under the same id waiting; scheduled ones coming due don't use up the
    // count.
    if (_refuse > 0) --_refuse;
    return answerWithError<void>(_executor, std::runtime_error("the desktop refused the notification"));
  }
  // Showing an id now replaces its scheduled notification, which would otherwise appear again
  // later.
  if (auto it = _pending.find(notification.id); it != _pending.end()) {
    _executor.cancel(it->second.timer);
    _pending.erase(it);
  }
  display(std::move(notification));
  return answerWith(_executor);
}

toolkit::async::Future<void> SimLocalNotifications::scheduleAt(NotificationRequest notification, time::WallTime at) {
  if (!_supported) return answerWithError<void>(_executor, std::runtime_error("the desktop has no notifications"));
  const int id = notification.id;
  // The entry itself is overwritten below, but its timer must go: one set for 5 s would find the
  // new request, meant for 60 s, and show it early.
  if (auto it = _pending.find(id); it != _pending.end()) _executor.cancel(it->second.timer);
  const time::Duration delay = std::max(time::Duration::zero(), at - _executor.clock().wallNow());
  const toolkit::async::Executor::TimerId timer = _executor.postAfter(delay, [this, id, alive = _alive] {
    // The callback shares ownership of the flag, so it can read it even after the centre is gone,
    // before touching a member.
    if (!*alive) return;
    auto it = _pending.find(id);
    if (it == _pending.end()) return;
    NotificationRequest due = std::move(it->second.request);
    _pending.erase(it);
    display(std::move(due));
  });
  _pending[id] = Pending{std::move(notification), at, timer};
  return answerWith(_executor);
}

toolkit::async::Future<void> SimLocalNotifications::cancel(int id) {
  // Recorded even when nothing is scheduled or on screen under the id.
  _cancelled.push_back(id);
  if (auto it = _pending.find(id); it != _pending.end()) {
    _executor.cancel(it->second.timer);
    _pending.erase(it);
  }
  _onScreen.erase(id);
  return answerWith(_executor);
}

toolkit::async::Future<std::vector<int>> SimLocalNotifications::pendingIds() {
  std::vector<int> ids;
  for (const auto& [id, pending] : _pending) ids.push_back(id);
  return answerWith(_executor, std::move(ids));
}

toolkit::async::Future<std::vector<int>> SimLocalNotifications::deliveredIds() {
  if (_failDelivered) {
    return answerWithError<std::vector<int>>(_executor, std::runtime_error("the desktop lists nothing"));
  }
  std::vector<int> ids;
  for (const auto& [id, shown] : _onScreen) ids.push_back(id);
  return answerWith(_executor, std::move(ids));
}

toolkit::async::Future<std::optional<NotificationResponse>> SimLocalNotifications::launchDetails() {
  return answerWith(_executor, _launch);
}

std::optional<ShownNotification> SimLocalNotifications::onScreen(int id) const {
  const auto it = _onScreen.find(id);
  if (it == _onScreen.end()) return std::nullopt;
  return it->second;
}

std::map<int, time::WallTime> SimLocalNotifications::scheduled() const {
  std::map<int, time::WallTime> out;
  for (const auto& [id, pending] : _pending) out[id] = pending.at;
  return out;
}

bool SimLocalNotifications::tap(int id) {
  const std::optional<ShownNotification> shown = onScreen(id);
  if (!shown) return false;
  // A tap leaves the notification on screen, so it can be tapped again, unlike a press or a
  // dismissal.
  _responses.publish({id, std::nullopt, shown->payload, NotificationResponseType::selectedNotification});
  return true;
}

bool SimLocalNotifications::press(int id) {
  const std::optional<ShownNotification> shown = onScreen(id);
  if (!shown || !shown->button) return false;
  // `shown` is a copy, so its button and payload stay valid for the response after the erase.
  _onScreen.erase(id);
  _responses.publish({id, shown->button->argument, shown->payload, NotificationResponseType::selectedAction});
  return true;
}

bool SimLocalNotifications::dismiss(int id) {
  const std::optional<ShownNotification> shown = onScreen(id);
  if (!shown) return false;
  _onScreen.erase(id);
  _responses.publish({id, std::nullopt, shown->payload, NotificationResponseType::dismissed});
  return true;
}

}  // namespace korvel::plugins
