#include "native/draxo/capi/core_state.h"

#include "lib/time/system_clock.h"
#include "native/draxo/wintunlog/standard_log.h"

namespace korvel::core::capi {

CoreState& coreState() {
  // Made once, on first use; never destroyed, so that an export called while the process
  // exits finds it still there.
  // The core's log goes to standard error, each line with the local date and time, from
  // the first call on.
  static CoreState* state = [] {
    wintunlog::UseStandardLog();
    return new CoreState(time::SystemClock::instance());
  }();
  return *state;
}

}  // namespace korvel::core::capi
