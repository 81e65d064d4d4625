#pragma once

// PushOpen: opening what a push message points to. There is no push source on this
// platform yet: start completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PushOpen {
 public:
  static toolkit::async::Future<void> start() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
