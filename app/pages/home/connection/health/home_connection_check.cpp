// The home page's side of the connection check: what it captured when the check opened, the
// tests that keep an older check's callbacks from acting on a page that moved on, and what
// each piece of advice does when the user follows it.

#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/pages/settings/change_location/change_location_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/services/connection/my_vpn.h"
#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

// Takes a numbered record of the selection, protocol, account scope and controller revision, and
// later compares it with the live page before a callback may act. The tests come in three
// strengths: the full one includes the controller revision, the session one leaves it out, and
// reconnect advice also compares services by id instead of by object. Advice that passes its test
// leads to a protocol switch, a reconnect or a pushed page, and some kinds of advice do nothing
// here. The reconnect reports its outcome in a snack bar if the page is still there.
std::string truth(bool value) { return value ? "true" : "false"; }

}  // namespace

// Taking a record also raises the shared check number, which outdates the records taken before it:
// with the counter at 4 the new record gets 5, and one holding 4 fails the tests from then on. So
// call this only when a check is really about to open.
HomeConnectionCheckRecord HomePageState::_captureConnectionCheck() {
  ActiveServicePtr resolved = MyVPN::resolveSelectedService(_protocol, _selectedService, _servicesList._services);
  // Without a resolved service the selected one stands in; both stay null when nothing is
  // selected.
  if (!resolved) resolved = _selectedService;
  return HomeConnectionCheckRecord{
      .scope = captureAccountRequestScope(MyApiAccountClient::instance()),
      .selected = _selectedService,
      .protocol = _protocol,
      .resolved = resolved,
      .checkProtocol = MyVPN::connectionCheckProtocol(resolved.get(), _protocol),
      .checkNumber = ++_health._connectionCheckSeq,
      .controllerRevision = MyVPN::state().intentRevision,
  };
}

// Compares the service objects themselves, so a reloaded list that replaces the selected object
// ends the check even if the id is the same. The controller revision is left out, so a stop or
// start does not.
bool HomePageState::_checkSessionCurrent(const HomeConnectionCheckRecord& check) const {
  return mounted() && check.scope.isCurrentNativeSession() && _health._connectionCheckSeq == check.checkNumber &&
         _selectedService == check.selected && _protocol == check.protocol;
}

// The stricter test: any new connect or stop intent since the record was taken makes it false.
bool HomePageState::_checkCurrent(const HomeConnectionCheckRecord& check) const {
  return _checkSessionCurrent(check) && MyVPN::state().intentRevision == check.controllerRevision;
}

std::optional<ConnectResult> HomePageState::_connectionCheckResult(const HomeConnectionCheckRecord& check) const {
  if (!_checkCurrent(check)) return std::nullopt;
  // The result may be stored under the resolved service or under the selected one, so the resolved
  // id is tried first and the selected id is the fallback. Both lookups use the protocol fixed
  // when the check opened, not the page's present one.
  if (check.resolved) {
    if (std::optional<ConnectResult> result = MyVPN::connectionCheckResultFor(check.resolved->id(), check.checkProtocol)) {
      return result;
    }
  }
  return MyVPN::connectionCheckResultFor(check.selected ? check.selected->id() : std::string(), check.checkProtocol);
}

async::Task<void> HomePageState::_onConnectionCheckAdvice(HomeConnectionCheckRecord check,
                                                          ConnectionCheckAdvice advice) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (advice == ConnectionCheckAdvice::reconnect) {
    // A stop or start elsewhere since the check opened does not matter here: the same
    // selection is enough (the service object may have been replaced).
    const bool session = check.scope.isCurrentNativeSession();
    const bool sameCheck = _health._connectionCheckSeq == check.checkNumber;
    // Two missing selections do not count as the same VPN; reconnecting needs a service on both
    // sides.
    const bool sameVpn = _selectedService && check.selected && _selectedService->id() == check.selected->id();
    const bool sameProtocol = _protocol == check.protocol;
    // Each test has its own value so that the trace can name the one that refused. The revision is
    // not among them.
    if (!mounted() || !session || !sameCheck || !sameVpn || !sameProtocol) {
      MyVPN::trace("check reconnect: refused, mounted=" + truth(mounted()) + " session=" + truth(session) +
                   " check=" + truth(sameCheck) + " vpn=" + truth(sameVpn) + " protocol=" + truth(sameProtocol));
      co_return;
    }
  } else if (!_checkCurrent(check)) {
    co_return;
  }
  const async::Task<void> applying = _applyConnectionCheckAdvice(advice);
  co_await applying;
}

async::Task<void> HomePageState::_applyConnectionCheckAdvice(ConnectionCheckAdvice advice) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  switch (advice) {
    case ConnectionCheckAdvice::switchToDraxo: {
      // Uses the service selected now, not the recorded one; the caller's test has just shown they
      // are the same object.
      const async::Task<bool> switching = _switchLiveTunnelToDraxo(_selectedService);
      co_await switching;
      co_return;
    }
    case ConnectionCheckAdvice::reconnect: {
      const async::Task<void> reconnecting = _connectionCheckReconnect();
      co_await reconnecting;
      co_return;
    }
    case ConnectionCheckAdvice::changeLocation: {
      // Only under the scope the selected service was fetched with, and never for a shared seat.
      if (!_selectedService || _selectedService->isShared()) co_return;
      // The scope is looked up by service object. With no entry, or one that belongs to an account
      // no longer current, the page is not opened, so a service is never paired with another
      // account's scope.
      const std::optional<AccountRequestScope> scope = _servicesList._serviceScopes.get(_selectedService);
      if (!scope || !scope->isCurrent()) co_return;
      const async::Future<std::optional<bool>> changing = MyNavigator::pushToRight<bool>(
          context(), ChangeLocationPage::kRouteName,
          ChangeLocationPage::create({.service = _selectedService, .accountScope = *scope}));
      co_await changing;
      co_return;
    }
    case ConnectionCheckAdvice::fixSplitTunneling: {
      const async::Task<void> opening = _openSplitRoutesForPick();
      co_await opening;
      co_return;
    }
    case ConnectionCheckAdvice::chooseVpn: {
      // Only an account without services is sent to add one.
      if (!_servicesList._services.empty()) co_return;
      const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
      const async::Future<std::optional<bool>> adding = MyNavigator::pushToRight<bool>(
          context(), ChangeLocationPage::kRouteName, ChangeLocationPage::create({.accountScope = scope}));
      co_await adding;
      co_return;
    }
    // These values ask nothing of the home page. They are listed without a default label, so a
    // compiler that warns about unhandled enumerators points here when a new one is added.
    case ConnectionCheckAdvice::none:
    case ConnectionCheckAdvice::checkDeviceNetwork:
    case ConnectionCheckAdvice::connect:
    case ConnectionCheckAdvice::contactSupport:
      co_return;
  }
}

async::Task<void> HomePageState::_connectionCheckReconnect() {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!_selectedService) {
    MyVPN::trace("check reconnect: no selected VPN");
    co_return;
  }
  // Scope and id are taken before the reconnect, because the account and the selection can both
  // change while it runs.
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  const std::string selectedId = _selectedService->id();
  HomeAutofixOwnerPtr owner = _newAutofixOwner(DisconnectSource::checkReconnect);
  const async::Task<std::optional<bool>> reconnecting = _autofixReconnect(owner, {});
  const std::optional<bool> result = co_await reconnecting;
  MyVPN::trace("check reconnect: result=" + (result ? truth(*result) : std::string("null")));
  if (!mounted()) co_return;
  // An empty result is reported only if account and selection are still those the reconnect began
  // with. A definite true or false is shown even if the selection has changed since.
  if (!result && (!scope.isCurrent() || !_selectedService || _selectedService->id() != selectedId)) co_return;
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
  if (messenger == nullptr) co_return;
  // Comparing the optional with true sends both false and an empty result to the failure text;
  // only a true result gets the success text.
  const std::string key = result == true ? "connection_check_reconnect_ok" : "connection_check_reconnect_failed";
  messenger
      ->showSnackBar({.key = ui::ValueKey<std::string>::make("connection-check-reconnect-result"),
                      .content = ui::Text::create({.data = _text(key)})})
      .ignore();
}

}  // namespace korvel::app
