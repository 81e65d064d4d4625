// Following the live tunnel between the page's own operations: a tunnel that went off
// without the app, a switch error that a new tunnel made stale, and a tunnel the system
// brought up for another of the account's services.

#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"

namespace korvel::app {

toolkit::async::Task<bool> HomePageState::_resumeUnexplainedOff() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!VpnDesiredState::_wishServiceId) co_return false;
  const int accountRevision = MyAPI::accountRevision().value();
  // The app stopped it itself: the wish stands and may be resumed.
  if (VpnDesiredState::sessionResumeEligible()) co_return true;
  if (_connectState != ConnectState::disconnect) co_return false;
  // Neither the device's own network nor the Draxo core's journal is read yet, so an off
  // tunnel the app did not stop counts as the customer's.
  MyVPN::trace("auto resume: the VPN is off and the app did not stop it -- taken as the customer's, the wish is dropped");
  // The auto-resume controller's reset belongs here once the page holds one.
  if (MyAPI::accountRevision().value() != accountRevision) co_return false;
  const toolkit::async::Future<bool> forgetting = VpnDesiredState::forget("unexplained_off");
  co_await forgetting;
  co_return false;
}

void HomePageState::_followTunnelStartedBySystem(ConnectionStatus status) {
  if (status != ConnectionStatus::connected && status != ConnectionStatus::connecting) return;
  if (_connectCallRunning || _connectAttemptOpen) return;
  const std::optional<std::string> pinned =
      MyVPN::pinnedServiceId(MyVPN::activeServiceId, _services, MyVPN::splitTunnelActive);
  if (!pinned) return;
  const std::optional<std::string> selectedId = _selectedServiceIdForZel();
  if (selectedId == pinned) return;
  for (const ActiveServicePtr& listed : _services) {
    if (!listed || listed->id() != *pinned) continue;
    MyVPN::trace("tunnel up for " + *pinned + " without a tap, ticking it instead of " + selectedId.value_or(""));
    _selectedService = listed;
    _protocol = MyVPN::_selectedProtocol;
    return;
  }
}

}  // namespace korvel::app
