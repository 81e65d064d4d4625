#pragma once

// MyVPN: the VPN connection controller. What start-up needs of it so far: loading the
// preferred protocol, which completes at once until the protocol catalogue exists (the
// selection stays as it is, as after a failed read).

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class MyVPN {
 public:
  static toolkit::async::Future<void> loadPreferredProtocol() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
