#pragma once

// Ga4AppInstance: reports the analytics app instance for the account; there is none on this
// platform, so the report completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class Ga4AppInstance {
 public:
  static toolkit::async::Future<void> reportIfSignedIn() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
