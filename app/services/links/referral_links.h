#pragma once

// ReferralLinks: deferred referral matching. Deferred referrals are not enabled yet, so the
// match completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ReferralLinks {
 public:
  static toolkit::async::Future<void> matchDeferredOnce(toolkit::async::Future<void> startupCompletion) {
    (void)startupCompletion;
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace korvel::app
