#pragma once

// TrialOfferAnalytics: the analytics journal's app-open records. Nothing is journalled yet:
// both calls complete at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TrialOfferAnalytics {
 public:
  static toolkit::async::Future<void> recordAppOpen(bool coldStart) {
    (void)coldStart;
    return toolkit::async::makeReadyFuture();
  }
  static toolkit::async::Future<void> flush() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
