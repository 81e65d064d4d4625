// Launch restore: the adoption of a tunnel that still runs when the app starts (the stored
// active service becomes the controller's active tunnel without starting anything), and the
// platform's automatic restore, which this platform does not keep.

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/connection/vpn_connection_history.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/preferences/preferences.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/protocols/vpn_protocol_factory.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// Takes over a tunnel that outlived the previous run of the app, using the service id and protocol
// name kept in the preferences. The stored protocol steers MyVPN::status, and its answer decides:
// a live tunnel fills the shared state, a disconnected one clears the stored keys, an unknown one
// changes neither. Ownership is checked again after the preferences load and after the probe, so a
// connect or account change made meanwhile wins.
Task<> restoreTask() {
  if (MyVPN::state().activeServiceId || MyVPN::state().splitTunnelActive) co_return;
  const int intent = MyVPN::state().intentRevision;
  const int account = accountRevisionNow();
  const std::string owner = tokenOwnerNow();
  const std::function<bool()> owned = [intent, account, owner] {
    return MyVPN::state().intentRevision == intent && accountRevisionNow() == account && tokenOwnerNow() == owner &&
           !MyVPN::state().activeServiceId && !MyVPN::state().splitTunnelActive;
  };
  std::optional<std::string> storedId;
  std::optional<VPNProtocolType> kind;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    if (!owned()) co_return;
    storedId = prefs->getString(MyVPN::kActiveServiceIdKey);
    if (const std::optional<std::string> name = prefs->getString(MyVPN::kActiveProtocolKey)) {
      kind = vpnProtocolTypeFromName(*name);
    }
  } catch (...) {
    co_return;
  }
  if (!storedId || !owned()) co_return;
  // This has to precede the probe: without an active driver, status() asks the selected protocol
  // first, and it also uses that protocol to name a tunnel seen only through the shared engine
  // status.
  if (kind && !MyVPN::state().activeProtocol) MyVPN::state()._selectedProtocol = *kind;

  // preserveUnknown protects the stored keys. If one driver answers unknown and the rest
  // disconnected, the probe gives unknown with it; without it the answer could be disconnected,
  // which removes the keys below.
  const Future<ConnectionStatus> probe =
      MyVPN::status({.isCurrent = [owned]() -> std::optional<bool> { return owned(); }, .preserveUnknown = true});
  const ConnectionStatus status = co_await probe;
  // The probe may itself have set activeProtocol. The ownership test leaves that member out, so
  // such an adoption does not end the restore.
  if (!owned()) co_return;
  switch (status) {
    case ConnectionStatus::connected:
    case ConnectionStatus::connecting:
    case ConnectionStatus::disconnecting: {
      MyVPN::state().activeServiceId = storedId;
      if (kind) {
        MyVPN::state()._selectedProtocol = *kind;
        // The stored protocol outranks a driver of another type that the probe adopted. A driver
        // of the same type is kept, and so is the present one when the factory yields none.
        if (!MyVPN::state().activeProtocol || MyVPN::state().activeProtocol->type() != *kind) {
          if (VpnDriver driver = VPNProtocolFactory::createByType(*kind)) {
            MyVPN::state().activeProtocol = std::move(driver);
          }
        }
      }
      if (auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(MyVPN::state().activeProtocol)) {
        draxo->serviceId = storedId;
      }
      MyVPN::resumeDraxoRenewal().ignore();
      // Tunnels still connecting or disconnecting are adopted as well, but only a confirmed
      // connected one enters the history.
      if (status == ConnectionStatus::connected) {
        VpnConnectionHistory::instance().recordConnected(*storedId).ignore();
        PushPermissionGate::onVpnConnected(false).ignore();
      }
      // Raised after the id, protocol and driver are set, so listeners that read the state find it
      // complete.
      MyVPN::connectionRevision().raise();
      break;
    }
    case ConnectionStatus::disconnected:
      co_await MyVPN::_rememberActive(std::nullopt, std::nullopt);
      break;
    case ConnectionStatus::unknown:
      break;  // the stored keys stay for the next launch
  }
}

}  // namespace

Future<void> MyVPN::restoreActiveService() { return restoreTask().future(); }

Future<void> MyVPN::dropAutoRestoreBounded(std::string reason) {
  // The platform keeps no automatic restore of its own: nothing to drop or to wait for.
  (void)reason;
  return toolkit::async::makeReadyFuture();
}

}  // namespace korvel::app
