// Polling the account's services and reloading them on the events that change them.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

void HomePageState::_initServicePolling() {}

void HomePageState::_disposeServicePolling() {}

void HomePageState::_servicesPollTick() {}

toolkit::async::Future<bool> HomePageState::_selectVpnFromPush(std::string, AccountRequestScope, CurrencyTest) {
  return toolkit::async::makeReadyFuture(false);
}

toolkit::async::Future<bool> HomePageState::_selectOwnedVpnFromPush(std::string, AccountRequestScope, CurrencyTest) {
  return toolkit::async::makeReadyFuture(false);
}

}  // namespace korvel::app
