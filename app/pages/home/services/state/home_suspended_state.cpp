/*
 * Picks the suspended services whose notice is still visible at the executor's wall-clock time;
 * without a signed-in account it returns none before asking the dismissals.
 */
#include "app/pages/home/services/state/home_suspended_state.h"

#include "app/services/api/my_api.h"
#include "app/services/notifications/suspended/suspended_notice_dismissals.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

std::vector<SuspendedService> HomeSuspendedState::_suspendedNotice() const {
  if (!MyAPI::auth()) return {};
  return SuspendedNoticeDismissals::instance().visible(_suspendedServices,
                                                       toolkit::async::Executor::current()->clock().wallNow());
}

}  // namespace korvel::app
