// Waiting for the tunnel after a connect, under the connecting watchdog.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_waitForConnection(HomeWaitArgs) { co_return; }

void HomePageState::_armConnectingWatchdog(CurrencyTest) {}

}  // namespace korvel::app
