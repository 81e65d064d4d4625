#pragma once

// ConnectionCheck: what the connection check knows about the device's own network. Until the
// check probes the network, it never judges the device definitely offline, so no connect is
// stopped for want of a network.
//
//   if (co_await ConnectionCheck::definitelyOffline()) stopTheAttempt();

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ConnectionCheck {
 public:
  // True only when the device is definitely offline.
  static toolkit::async::Future<bool> definitelyOffline() { return toolkit::async::makeReadyFuture(false); }
};

}  // namespace korvel::app
