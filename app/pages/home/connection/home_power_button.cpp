// The power button: what a press means in the current situation.

#include "app/pages/home/state/home_page_state.h"

namespace korvel::app {

toolkit::async::Task<void> HomePageState::_pressConnectButton() {
  update([this] { _buttonPressed = false; });
  co_return;
}

bool HomePageState::_isMainActionEnabled() const { return _connectState != ConnectState::disconnect; }

void HomePageState::_reportPowerBlocked(const std::string&, const std::string&) {}

toolkit::async::Task<void> HomePageState::_showVpnStaysConnectedNotice() { co_return; }

}  // namespace korvel::app
