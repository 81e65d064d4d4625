#pragma once

// ReminderScheduler: plans the account's local reminders. No reminder kinds exist yet, so a
// refresh has nothing to plan and completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ReminderScheduler {
 public:
  static toolkit::async::Future<void> refresh() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
