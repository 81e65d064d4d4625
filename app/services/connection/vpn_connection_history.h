#pragma once

// VpnConnectionHistory: the persisted history of VPN connections. Nothing is persisted yet,
// so the one load completes at once; every caller gets the same operation.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class VpnConnectionHistory {
 public:
  static toolkit::async::Future<void> load() {
    static const toolkit::async::Future<void> loaded = toolkit::async::makeReadyFuture();
    return loaded;
  }
};

}  // namespace korvel::app
