#pragma once

// Makes sure the speed tests can read the server's clock on the current API base: when no
// trusted reading exists, asks the base's "/health" once (no cache, no move to another
// base, 3 s time-outs, 5 s in all); its answer feeds the clock like any other GET.
//
//   co_await freshSpeedClock(owner);   // or SpeedRecoveryFailure "clock_unavailable" / "account_changed"

#include "app/services/speed_test/speed_recovery_owner.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<void> freshSpeedClock(SpeedRecoveryOwner owner);

}  // namespace korvel::app
