#pragma once

// PushPermissionGate: the hook run when a tunnel is seen connected. Push registration is not
// supported on this platform, so it asks nothing and completes at once.
//
//   PushPermissionGate::onVpnConnected(/*fresh=*/true).ignore();

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PushPermissionGate {
 public:
  static toolkit::async::Future<void> onVpnConnected(bool fresh) {
    (void)fresh;
    return toolkit::async::makeReadyFuture();
  }
};

}  // namespace korvel::app
