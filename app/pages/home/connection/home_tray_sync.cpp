// The desktop tray and the button's resync: the page's connection facts pushed to the tray,
// the tray's menu actions taken as presses of the power button or pages to open, and the
// button put in line with the live tunnel once a switch or a move is done.

#include <string>

#include "app/models/service_location_label.h"
#include "app/pages/announcements/announcements_page.h"
#include "app/pages/home/home_tray_actions.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/tray/desktop_tray_page.h"
#include "app/pages/support/support_page.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

// Builds the tray's snapshot from the page's current fields and changes none of them. The tunnel's
// own service names the location ahead of the selected one, so a selection that differs from a
// live tunnel does not mislabel it.
DesktopTrayView HomePageState::_desktopTrayView(const std::string& languageCode) const {
  ActiveServicePtr shown;
  if (MyVPN::state().activeServiceId) {
    for (const ActiveServicePtr& listed : _servicesList._services) {
      if (listed && listed->id() == *MyVPN::state().activeServiceId) {
        shown = listed;
        break;
      }
    }
  }
  // Reached with no active service id, and also with an id the loaded list does not hold; the
  // selection stands in then. With neither, the location stays empty.
  if (!shown) shown = _selectedService;
  std::string location;
  if (shown) {
    const std::vector<ServiceLocationLabel> labels = serviceLocationLabels({shown}, languageCode);
    if (!labels.empty()) {
      location = labels.front().title;
      if (labels.front().city) location += " · " + *labels.front().city;
    }
  }
  // A running switch sets both busy and recovering. A connect call by itself sets busy, while an
  // in-place reconnect or a health recovery by itself sets recovering.
  return DesktopTrayView{
      .killSwitchBlocked = _connectFlow._killSwitchBlocked,
      .actionEnabled = _isMainActionEnabled(),
      .busy = _connectState == ConnectState::connecting || _connectFlow._connectCallRunning || _switch._switching,
      .errorShown = _homeError.has_value(),
      .location = std::move(location),
      .protocol = std::string(displayName(_protocol)),
      .recovering =
          _buttonPressed || _switch._switching || _health._tunnelHealthInRecovery || _liveTunnel._reconnectingInPlace,
      .signedIn = _signedIn(),
  };
}

void HomePageState::_syncDesktopTray(const std::string& languageCode) {
  if (!DesktopTray::supported()) return;
  DesktopTray::instance().update(_desktopTrayView(languageCode));
}

void HomePageState::_syncDesktopTray(ui::BuildContext& context) {
  const std::shared_ptr<const toolkit::l10n::Localizations> texts = ui::Localizations::maybeOf(context);
  // The code is lower-cased before it picks the labels, so "EN" and "en" give the same ones.
  // Without localizations above the context, English is used.
  _syncDesktopTray(texts ? text::asciiLower(texts->languageCode()) : std::string("en"));
}

namespace {

HomeTunnelStatus tunnelStatusOf(ConnectState state) {
  switch (state) {
    case ConnectState::disconnect: return HomeTunnelStatus::disconnected;
    case ConnectState::connecting: return HomeTunnelStatus::connecting;
    case ConnectState::connect: return HomeTunnelStatus::connected;
    case ConnectState::disconnecting: return HomeTunnelStatus::disconnecting;
  }
  // The switch has no default; a value outside its four cases falls through to here and reads as
  // disconnected.
  return HomeTunnelStatus::disconnected;
}

}  // namespace

toolkit::async::Task<void> HomePageState::_trayAction(std::string action) {
  // Holds the page's state object through the awaits below. mounted() is still asked after the
  // live reading, since a held page can have left the tree.
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  ui::NavigatorState* navigator = ui::Navigator::maybeOf(context());
  // Pages stacked over the first route are closed before the action is even read, so what opens
  // next lies directly on that route.
  if (navigator != nullptr) navigator->popUntil([](const ui::Route& route) { return route.isFirst(); });
  switch (homeTrayActionFor(action, tunnelStatusOf(_connectState))) {
    case HomeTrayAction::openServiceSheet: {
      const toolkit::async::Future<void> opening = _animateSheet(true).future();
      co_await opening;
      co_return;
    }
    case HomeTrayAction::openTraySettings:
      if (navigator != nullptr) {
        navigator->push(MyNavigator::rightRoute(DesktopTrayPage::kRouteName, DesktopTrayPage::create({}))).ignore();
      }
      co_return;
    case HomeTrayAction::openInbox:
      if (navigator != nullptr) AnnouncementsPage::open(*navigator).ignore();
      co_return;
    case HomeTrayAction::openSupport:
      if (navigator != nullptr) {
        navigator
            ->push(MyNavigator::rightRoute(SupportPage::kRouteName,
                                           SupportPage::create({.source = SupportSource::appSupport,
                                                                .category = SupportCategory::connection})))
            .ignore();
      }
      co_return;
    // Both cases go on to the live reading: an action that means nothing for the button's present
    // state can become a press once that state is corrected, and a press can turn into nothing.
    case HomeTrayAction::none:
    case HomeTrayAction::pressConnect:
      break;
  }
  // A "vpn" key is read against the live tunnel: a stale menu entry (a stop offered after the
  // tunnel already went down) does nothing.
  const toolkit::async::Future<void> syncing = _syncLiveTunnelStatus().future();
  co_await syncing;
  if (!mounted() || homeTrayActionFor(action, tunnelStatusOf(_connectState)) != HomeTrayAction::pressConnect) co_return;
  const toolkit::async::Future<void> pressing = _pressConnectButton().future();
  co_await pressing;
}

toolkit::async::Task<void> HomePageState::_resyncButtonWithTunnel(CurrencyTest isCurrent) {
  const std::shared_ptr<ui::StateBase> keepAlive = shared_from_this();
  if (isCurrent && !isCurrent()) co_return;
  const int operation = _operationSeq;
  const int intent = MyVPN::state().intentRevision;
  const HomeIdentity identity = captureIdentity();
  // The reading counts while identity, operation number, intent revision and the caller's test, if
  // given, all hold. With operation 7 noted at the start, a step that raises it to 8 during the
  // read makes the answer stale, and the button is left alone.
  const CurrencyTest resync = [this, operation, intent, identity, isCurrent] {
    return identityCurrent(identity) && _operationSeq == operation && MyVPN::state().intentRevision == intent &&
           (!isCurrent || isCurrent());
  };
  const toolkit::async::Future<ConnectionStatus> reading = _statusKeepingUnknown(resync);
  const ConnectionStatus status = co_await reading;
  if (!resync() || status == ConnectionStatus::unknown) co_return;
  MyVPN::trace("switch done: tunnel=" + std::string(connectionStatusName(status)) +
               ", button=" + std::string(connectStateName(_connectState)));
  const ConnectState shown = _displayedTunnelState(status);
  // The shown state can differ from the raw status: while the latest connect call runs, a
  // disconnected reading still gives connecting.
  if (shown != _connectState) update([this, shown] { connectState(shown); });
  // Armed even when the button did not change, under the same test as the reading.
  _armConnectingWatchdog(resync);
}

}  // namespace korvel::app
