// The stop-failed error of a switch or move: kept until the tunnel is seen to have been
// replaced, that is the button shows connected after the tunnel was seen down, or the
// switch's target (the protocol, or the moved-to service) is the one running now.

#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

bool HomePageState::_isStopFailedText(const std::optional<std::string>& text) {
  if (!text) return false;
  return *text == _text(HomeSwitchState::kProtocolSwitchStopFailed) ||
         *text == _text(HomeSwitchState::kServiceSwitchStopFailed);
}

void HomePageState::_dropStaleSwitchError() {
  _switch._switchStopError.reset();
  if (_isStopFailedText(_homeError)) _setHomeError(std::nullopt);
}

void HomePageState::_dropSwitchErrorIfTunnelReplaced() {
  const bool keyed = _switch._switchStopError == HomeSwitchState::kProtocolSwitchStopFailed ||
                     _switch._switchStopError == HomeSwitchState::kServiceSwitchStopFailed;
  if (!keyed && !_isStopFailedText(_homeError)) return;
  if (_connectState == ConnectState::disconnect) _switch._switchErrorTunnelDown = true;
  if (_connectState == ConnectState::connect &&
      (_switch._switchErrorTunnelDown || _switch._stopFailedTargetReached())) {
    _dropStaleSwitchError();
  }
}

}  // namespace korvel::app
