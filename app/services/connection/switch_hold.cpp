#include "app/services/connection/switch_hold.h"

#include "app/services/connection/my_vpn.h"

namespace korvel::app {

toolkit::async::Future<bool> SwitchHold::rearm(SwitchHoldRearmOptions options) const {
  if (!token || !plan || (finished() && !options.appOutside)) return toolkit::async::makeReadyFuture(false);
  ReconnectHoldPlan renewed = *plan;
  if (options.appOutside) renewed.excludeSelf = true;
  return ReconnectHold::rearm(*token, std::move(renewed));
}

toolkit::async::Future<void> SwitchHold::finish(bool stillCurrent) const {
  if (*_finished) return toolkit::async::makeReadyFuture();
  *_finished = true;
  return MyVPN::_finishSwitchHold(*this, stillCurrent);
}

}  // namespace korvel::app
