// Connecting from the home screen: one controller connect at a time within its bound.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_connect(HomeConnectArgs) { co_return; }

toolkit::async::Task<ActiveServicePtr> HomePageState::_freshServiceForConnect(CurrencyTest) {
  co_return _selectedService;
}

toolkit::async::Task<bool> HomePageState::_nopayConnectOwn() { co_return false; }

}  // namespace korvel::app
