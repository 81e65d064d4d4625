#include "app/services/connection/reconnect_hold.h"

namespace korvel::app {

toolkit::async::Future<void> ReconnectHold::gate(const std::string&) { return toolkit::async::makeReadyFuture(); }

bool ReconnectHold::inOwnerZone() { return false; }

toolkit::async::Future<void> ReconnectHold::whenReleased() { return toolkit::async::makeReadyFuture(); }

std::optional<int> ReconnectHold::ownerToken;

toolkit::async::Future<void> ReconnectHold::releaseAll() {
  ownerToken.reset();
  return toolkit::async::makeReadyFuture();
}

toolkit::async::Future<toolkit::http::ResponseBody> ReconnectHoldAdapter::fetch(toolkit::http::RequestOptionsPtr request,
                                                                               std::string body,
                                                                               toolkit::async::CancelToken cancel) {
  // No hold forbids or delays a request yet: it goes straight to the inner transport.
  return _inner->fetch(std::move(request), std::move(body), std::move(cancel));
}

}  // namespace korvel::app
