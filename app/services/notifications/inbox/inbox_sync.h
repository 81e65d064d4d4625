#pragma once

// InboxSync: refreshes both inbox stores at once (announcements and server notifications,
// forced) and then writes the app badge; after an inbox push it refreshes them again 1 s
// after the first refresh ends and 3 s after the second ends. A newer push cancels the
// pending retry and starts over; a refresh already running is never cancelled.
//
//   co_await InboxSync::refresh();        // the app came back to the foreground, the inbox opened
//   co_await InboxSync::receivedPush();   // completes after the first refresh
//
// The badge writer is the app badge's "write the current count now", installed at start.

#include <array>
#include <functional>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class InboxSync {
 public:
  static constexpr std::array<time::Duration, 2> kRetryDelays{std::chrono::seconds(1), std::chrono::seconds(3)};

  static toolkit::async::Future<void> refresh();
  static toolkit::async::Future<void> receivedPush();
  // Whether the latest refresh of either store got no list from the backend.
  static bool lastRefreshFailed();

  // Writes the current unread count to the app badge; unset: nothing to write to.
  static std::function<toolkit::async::Future<void>()>& badgeWriter();
  // Runs the badge writer; its errors are the caller's.
  static toolkit::async::Future<void> writeBadge();

  // The retries still to come for the newest push (tests).
  static bool retryPending();
  // A fresh process's push generation and no retry (tests).
  static void reset();

  static void _scheduleRetry(std::size_t step, int pushGeneration);

 private:
  static toolkit::async::Task<void> refreshTask();
  static toolkit::async::Task<void> pushTask();
  static toolkit::async::Task<void> retryTask(std::size_t step, int pushGeneration);
};

}  // namespace korvel::app
