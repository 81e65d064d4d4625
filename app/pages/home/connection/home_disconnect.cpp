// Stopping the tunnel from the home screen.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_disconect(HomeDisconnectArgs) { co_return; }

toolkit::async::Task<void> HomePageState::_waitForDisconnection(DisconnectSource) { co_return; }

}  // namespace korvel::app
