#pragma once

// Notifications kept for a later time, for a desktop that schedules nothing: each waits on a
// timer of the executor's clock and is handed to `due` when its time comes (at once when it
// has passed). Scheduling an id again replaces the one waiting under it.
//
//   NotificationSchedule schedule(executor, [this](NotificationRequest n) { show(std::move(n)); });
//   schedule.add(request, at);
//   schedule.drop(request.id);

#include <functional>
#include <map>
#include <vector>

#include "lib/time/clock.h"
#include "platform/plugins/local_notifications/local_notifications.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::plugins {

class NotificationSchedule {
 public:
  using Due = std::function<void(NotificationRequest)>;

  NotificationSchedule(toolkit::async::Executor& executor, Due due);
  // Cancels the timers: nothing is handed on after the schedule is gone.
  ~NotificationSchedule();
  NotificationSchedule(const NotificationSchedule&) = delete;
  NotificationSchedule& operator=(const NotificationSchedule&) = delete;

  void add(NotificationRequest notification, time::WallTime at);
  // Nothing when nothing waits under the id.
  void drop(int id);
  // The ids waiting, in order.
  std::vector<int> ids() const;

 private:
  struct Waiting {
    NotificationRequest request;
    toolkit::async::Executor::TimerId timer = 0;
  };

  void fire(int id);

  toolkit::async::Executor& _executor;
  Due _due;
  std::map<int, Waiting> _waiting;
};

}  // namespace korvel::plugins
