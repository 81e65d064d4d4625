#pragma once

// KillSwitchSettings: the kill-switch preference as the native side knows it, and the
// native hooks the controller calls around every start and stop. The desktop keeps no
// native copy and no native on-demand setting, so syncing, clearing and draining complete
// at once.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class KillSwitchSettings {
 public:
  static toolkit::async::Future<void> syncFromNative() { return toolkit::async::makeReadyFuture(); }
  // True once no native preference request is outstanding: never one here.
  static toolkit::async::Future<bool> nativePreferencesDrained() { return toolkit::async::makeReadyFuture(true); }
  static toolkit::async::Future<void> clearOnDemand() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
