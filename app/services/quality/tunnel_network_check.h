#pragma once

// TunnelNetworkCheck: the tunnel core's network nudge statistics. There are none on this
// platform, so the report completes without doing anything.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TunnelNetworkCheck {
 public:
  static toolkit::async::Future<void> reportWhileClosed() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
