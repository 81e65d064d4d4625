// The status read the connection control makes everywhere: the controller's status keeping
// `unknown` (an answer it cannot tell is not taken as down), under the caller's test.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

toolkit::async::Future<ConnectionStatus> HomePageState::_statusKeepingUnknown(CurrencyTest isCurrent) {
  NullableTest test;
  if (isCurrent) test = [isCurrent]() -> std::optional<bool> { return isCurrent(); };
  return MyVPN::status({.isCurrent = std::move(test), .preserveUnknown = true});
}

}  // namespace korvel::app
