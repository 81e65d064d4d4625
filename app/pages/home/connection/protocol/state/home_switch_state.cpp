/*
 * Keeps the target of a switch's stop and the text for its failure, so that a stop-failed error
 * can later be checked against the live tunnel. The other two methods read what _beginSwitchStop
 * stored.
 */
#include "app/pages/home/connection/protocol/state/home_switch_state.h"

#include <utility>

#include "app/services/connection/my_vpn.h"

namespace korvel::app {

void HomeSwitchState::_beginSwitchStop(std::optional<VPNProtocolType> protocol, std::optional<std::string> serviceId) {
  _switchStopProtocol = protocol;
  _switchStopFromProtocol = MyVPN::activeProtocolType();
  _switchStopFailedKey = serviceId ? kServiceSwitchStopFailed : kProtocolSwitchStopFailed;
  _switchStopServiceId = std::move(serviceId);
}

void HomeSwitchState::_noteSwitchStopFailed() {
  _switchStopError = _switchStopFailedKey;
  _switchErrorTunnelDown = false;
}

bool HomeSwitchState::_stopFailedTargetReached() const {
  if (_switchStopServiceId) return MyVPN::state().activeServiceId == _switchStopServiceId;
  // Wanting the protocol that already ran when the stop began never counts as reached.
  return _switchStopProtocol && _switchStopProtocol != _switchStopFromProtocol &&
         _switchStopProtocol == MyVPN::activeProtocolType();
}

}  // namespace korvel::app
