#pragma once

// HomeAutofixOffWindow: the span in which the trouble-shooter measures the network with the
// VPN off. A connection-check hold keeps the rest of the device blocked meanwhile; the window
// has a time limit, and its one closing (shared by every closer: the limit, the end of the
// check, a reconnect, the restore action) brings the VPN back unless the check found the
// tunnel itself dead.

#include <memory>
#include <optional>

#include "app/pages/home/model/home_autofix_owner.h"
#include "app/services/connection/switch_hold.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/timer.h"

namespace korvel::app {

struct HomeAutofixOffWindow {
  HomeAutofixOwnerPtr owner;
  SwitchHold hold;
  std::optional<toolkit::async::Timer> timeLimit;
  // A reconnect of the owner took the window over (the time limit is cancelled).
  bool reconnecting = false;
  bool closed = false;
  bool bypassStarted = false;
  // Created by the first close; every later close answers it.
  std::optional<toolkit::async::Future<void>> closing;
};
using HomeAutofixOffWindowPtr = std::shared_ptr<HomeAutofixOffWindow>;

}  // namespace korvel::app
