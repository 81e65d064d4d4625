#pragma once

// KillSwitchSettings: the kill-switch preference as the native side knows it. The desktop
// keeps no native copy, so syncing completes at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class KillSwitchSettings {
 public:
  static toolkit::async::Future<void> syncFromNative() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
