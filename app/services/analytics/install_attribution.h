#pragma once

// InstallAttribution: ties an installation's origin to the account. Nothing is attributed
// on this platform: both calls complete at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class InstallAttribution {
 public:
  static toolkit::async::Future<void> start() { return toolkit::async::makeReadyFuture(); }
  static toolkit::async::Future<void> attachIfSignedIn() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
