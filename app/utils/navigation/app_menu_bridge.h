#pragma once

// AppMenuBridge: the application menu bar of desktops that have one. This platform has no
// such menu: install completes at once and does nothing. Start-up calls it outside TV mode.

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AppMenuBridge {
 public:
  static toolkit::async::Future<void> install() { return toolkit::async::makeReadyFuture(); }
};

}  // namespace korvel::app
