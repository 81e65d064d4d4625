#pragma once

// VpnOpenAction: the queued opening of a service for the account. Until it exists nothing
// is restored: restore completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnOpenAction {
 public:
  static toolkit::async::Future<void> restore() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
