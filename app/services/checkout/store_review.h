#pragma once

// StoreReview: the store's rating prompt after connects. Reviews are asked for only where an
// app store takes them; this platform has none, so reviews are disabled and a connect's
// outcome is not recorded.
//
//   StoreReview::afterConnect(stillCurrent, succeeded).ignore();   // never waited for

#include <functional>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class StoreReview {
 public:
  static constexpr bool enabled() { return false; }
  // Records the attempt for the rating prompt when reviews are enabled and, after a success,
  // may ask for a rating later while the test holds; completes at once when they are not.
  static toolkit::async::Future<void> afterConnect(std::function<bool()> stillCurrent, bool succeeded) {
    (void)stillCurrent;
    (void)succeeded;
    return toolkit::async::makeReadyFuture();
  }
  // Tells the prompt that the running tunnel has moved `bytes` in all; the prompt may ask
  // while `moment` holds. Nothing happens while reviews are disabled.
  static void onSessionTraffic(long long bytes, std::function<bool()> moment) {
    (void)bytes;
    (void)moment;
  }
};

}  // namespace korvel::app
