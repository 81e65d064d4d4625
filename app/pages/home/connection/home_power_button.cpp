// The power button: what a press means in the current situation. The ring, the connect label
// and the tray all arrive here; every branch clears the pressed look or hands over to an
// operation that does.
//
// The kill switch keeps a connected tunnel up through a press, but never traps the user: the
// notice that says so also offers to stop the tunnel anyway.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/api/my_api.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/quality/interactions/app_action_events.h"
#include "app/widgets/dialogs.h"
#include "lib/json/json.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

bool HomePageState::_signedIn() { return MyAPI::hasAccessToken(); }

// The order of the tests carries meaning, because a later branch relies on the earlier ones having
// returned: once the service list is looked at, the user is signed in, no switch is running and
// the button shows neither connected nor connecting.
async::Task<void> HomePageState::_pressConnectButton() {
  // Calls update without testing mounted(), so a use that follows a co_await has to test it first.
  const auto released = [this] { update([this] { _buttonPressed = false; }); };

  if (_nopay.ringTapped()) {
    released();
    co_return;
  }
  if (!_signedIn()) {
    released();
    _reportPowerBlocked("guest", "power_button_guest");
    const async::Future<void> guest = _nopay.guestRing();
    co_await guest;
    co_return;
  }
  // Reached by every signed-in press that the first test lets through, including one that is then
  // ignored or that stops the tunnel.
  _connectFlow._watchdogRetried = false;
  _tunnelHealthWatchdog().userConnected();

  // Has to stand before the two more general tests below: the plain switching test would swallow
  // this press, and the plain connecting test would report it as a cancelled connect.
  if (_switch._switching && _connectState == ConnectState::connecting) {
    MyVPN::trace("button: stop during a switch");
    // Raised before the disconnect starts, so the flag is already set while the stop runs;
    // _moveTunnelTo lowers it again when the next move begins.
    _switch._switchStopRequested = true;
    const async::Task<void> stopping = _disconnect(HomeDisconnectArgs{});
    co_await stopping;
    co_return;
  }
  if (_switch._switching) {
    MyVPN::trace("button: tap ignored, switch in progress");
    released();
    co_return;
  }

  if (_connectState == ConnectState::connect) {
    // Taken before the first co_await, since the account, the intent or the operation may change
    // while the setting is read or the notice is open. If the intent revision was 7 at the press
    // and is 8 when the notice closes, stillThisPress() is false and the newer action keeps the
    // tunnel.
    const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
    const int revision = MyVPN::state().intentRevision;
    const int operation = _operationSeq;
    const auto stillThisPress = [this, scope, revision, operation] {
      return mounted() && scope.isCurrent() && MyVPN::state().intentRevision == revision &&
             _operationSeq == operation && _connectState == ConnectState::connect;
    };
    bool killSwitchOn = false;
    try {
      const async::Future<bool> reading = KillSwitchSettings::isEnabled();
      killSwitchOn = co_await reading;
    } catch (...) {
      // An unreadable setting counts as off.
      killSwitchOn = false;
    }
    if (!stillThisPress()) co_return;
    if (!killSwitchOn) {
      const async::Task<void> stopping = _disconnect(HomeDisconnectArgs{});
      co_await stopping;
      co_return;
    }
    const bool stopAnyway = co_await _showVpnStaysConnectedNotice();
    // The pressed look goes whatever the answer was, while the stop needs the press to be current
    // still, hence the second test after the dialog.
    if (mounted()) released();
    if (stopAnyway && stillThisPress()) {
      MyVPN::trace("button: kill switch on, stopping at the user's request");
      const async::Task<void> stopping = _disconnect(HomeDisconnectArgs{});
      co_await stopping;
    }
    co_return;
  }

  if (_connectState == ConnectState::connecting) {
    _reportPowerBlocked("user_tap", "connect_cancelled");
    const async::Task<void> stopping = _disconnect(HomeDisconnectArgs{});
    co_await stopping;
    co_return;
  }

  // Tested before the empty list, otherwise a list that has not arrived yet would count as an
  // account without services and lead to _addNewServer.
  if (_servicesList._servicesLoading) {
    MyVPN::trace("button: tap ignored, services still loading");
    _reportPowerBlocked("services_loading");
    released();
    co_return;
  }

  MyVPN::trace("button: tap, state=" + std::string(connectStateName(_connectState)));
  if (_servicesList._services.empty()) {
    released();
    co_await _addNewServer();
    co_return;
  }
  // Limited to the disconnect state: a press during a running disconnect skips this test and is
  // queued further down, even if the selected service cannot connect.
  if (_connectState == ConnectState::disconnect &&
      (!_selectedService || !MyVPN::canConnect(*_selectedService, _protocol))) {
    released();
    _jumpSheet(true);
    // Without a key from the controller, the trace and the report say "unknown" and no notice is
    // shown.
    const std::optional<std::string> key = !_selectedService
                                               ? std::optional<std::string>("please_select_location")
                                               : MyVPN::connectBlockedReasonKey(*_selectedService, _protocol);
    MyVPN::trace("button: cannot connect (" + key.value_or("unknown") + ")");
    _reportPowerBlocked(key.value_or("unknown"));
    if (key) _showTunnelHealthNotice(_text(*key));
    co_return;
  }
  _jumpSheet(false);

  if (_connectState == ConnectState::disconnecting) {
    MyVPN::trace("button: queuing reconnect after current disconnect completes");
    // Only marks the wish; no connect is started from this press while the tunnel is still going
    // down.
    _connectFlow._reconnectQueued = true;
    if (mounted()) released();
    co_return;
  }

  // The button can show off while the controller already has this service active, so the real
  // status is asked first. Connected means the page just takes over the state and the controller's
  // protocol, which may differ from its own; any other status goes on to a normal connect.
  if (_selectedService && MyVPN::state().activeServiceId == _selectedService->id()) {
    const async::Future<ConnectionStatus> reading = MyVPN::status();
    const ConnectionStatus status = co_await reading;
    if (status == ConnectionStatus::connected) {
      MyVPN::trace("button: tunnel already up for this VPN, adopting");
      if (mounted()) {
        update([this] {
          _buttonPressed = false;
          connectState(ConnectState::connect);
          _protocol = MyVPN::state()._selectedProtocol;
        });
      }
      co_return;
    }
  }
  // Named, not a temporary of the co_await: g++ 12 destroys such temporaries twice.
  const async::Task<void> connecting = _connect(HomeConnectArgs{.userInitiated = true});
  co_await connecting;
}

// True wherever a press has something to do without a connectable service, such as a guest's
// press, a stop, or adding a service to an empty list. Signed in and disconnected with three
// loaded services and none selected, it gives false; during loading it is false even if the list
// already has entries.
bool HomePageState::_isMainActionEnabled() const {
  if (_nopay.ringLook()) return true;
  if (_connectState != ConnectState::disconnect) return true;
  if (!_signedIn()) return true;
  if (_servicesList._servicesLoading) return false;
  if (_servicesList._services.empty()) return true;
  if (_selectedService) return MyVPN::canConnect(*_selectedService, _protocol);
  return false;
}

void HomePageState::_reportPowerBlocked(const std::string& reason, const std::string& action) {
  json::Json properties = {{"action", action}, {"reason", reason}};
  if (_selectedService) properties["service_id"] = _selectedService->id();
  properties["kind"] = std::string(backendName(_protocol));
  AppActionEvents::send("ui_action", properties);
}

async::Task<bool> HomePageState::_showVpnStaysConnectedNotice() {
  if (!mounted()) co_return false;
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context());
  const async::Future<std::optional<bool>> closed = showAppConfirmDialog(
      context(), {.title = texts.tr("connect_on_demand_disconnect_warning_title"),
                  .message = texts.tr("connect_on_demand_disconnect_warning_body"),
                  .confirmText = texts.tr("ok"),
                  .confirmKey = ui::ValueKey<std::string>::make(kAcknowledgeStaysConnectedKey),
                  // The way out: the kill switch never leaves the user without a stop.
                  .cancelText = texts.tr("tray_disconnect")});
  // Empty on a dismissal, and an empty optional does not equal false, so only the explicit second
  // button yields true. Testing for "not true" instead would make a dismissal stop the tunnel.
  const std::optional<bool> choice = co_await closed;
  // The acknowledgement keeps the tunnel; the second button stops it; a dismissal keeps it.
  co_return choice == false;
}

// Falls back to the key itself when the page is unmounted or has no localizations, so callers
// always get a string to show.
std::string HomePageState::_text(const std::string& key) {
  if (!mounted()) return key;
  std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context());
  return texts ? texts->tr(key) : key;
}

void HomePageState::_showTunnelHealthNotice(const std::string& text) {
  if (!mounted()) return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (messenger == nullptr) return;
  // Must come before the new message is shown, because it removes the messenger's current one and
  // would otherwise take the new message away.
  _clearTunnelHealthSnackBar();
  _health._tunnelHealthSnackBar = messenger->showSnackBar(
      {.content = ui::Text::create({.data = text}), .duration = tunnelHealthMessageDuration});
  _health._tunnelHealthSnackBar->ignore();
}

void HomePageState::_clearTunnelHealthSnackBar() {
  if (!_health._tunnelHealthSnackBar) return;
  // A ready future means our message has already closed; removing the current one then could hit a
  // message somebody else put up. The handle is dropped in either case, even when the page is
  // unmounted.
  const bool showing = !_health._tunnelHealthSnackBar->isReady();
  _health._tunnelHealthSnackBar.reset();
  if (!showing || !mounted()) return;
  if (ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context())) {
    messenger->removeCurrentSnackBar();
  }
}

}  // namespace korvel::app
