// One health check of the connected tunnel: the watchdog inspects it, the verdict is
// recorded for the trouble-shooter, and a dead tunnel is recovered silently, switched to Draxo
// for a client in Russia, or given up on for a while with a notice offering help. A check
// whose world moved while it waited (the page, a connect or stop, the account, the
// controller's operations, the service or the protocol) does nothing further. A check that
// verifies a network change takes that change's snapshot after the inspection and finishes it
// with the verdict and the action decided.

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/local_stores/russia_protocol_policy.h"
#include "app/services/quality/events/connection_events.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

// One check runs from inspection through an optional network snapshot to a comparison with the
// values captured at the start, and only then is the verdict recorded and turned into an action.
// The page keeps a single watchdog, made on first use, whose callbacks reach the page through a
// weak pointer. The same object is later asked for the decision, the trigger and the next retry
// time, so it carries its state from one check to the next. A recovery sets a flag and a notice
// function in the shared health state and clears both before it ends, even after an exception.
constexpr long long kMaxRetrySeconds = 1048576;

}  // namespace

// The controller's active service comes before the selection, since the tunnel that is up may not
// belong to the service shown. An empty result means there is nothing to check.
std::string HomePageState::_healthTargetServiceId() const {
  if (MyVPN::state().activeServiceId) return *MyVPN::state().activeServiceId;
  return _selectedService ? _selectedService->id() : std::string();
}

TunnelHealthWatchdog& HomePageState::_tunnelHealthWatchdog() {
  if (_health._tunnelHealth) return *_health._tunnelHealth;
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  // The raw pointer outlives the lock taken here, so each callback must use it at once and not
  // store it.
  const auto page = [weak]() -> HomePageState* {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    return me ? static_cast<HomePageState*>(me.get()) : nullptr;
  };
  TunnelHealthWatchdogConfig config;
  // Once the page is gone, each callback has a fixed answer: no traffic, network present, not
  // connected, not busy.
  config.trafficProbe = [page]() -> async::Future<bool> {
    HomePageState* me = page();
    if (!me) return async::makeReadyFuture(false);
    return me->_tunnelTrafficProbe().future();
  };
  config.deviceHasNetwork = [page]() -> async::Future<bool> {
    HomePageState* me = page();
    if (!me) return async::makeReadyFuture(true);
    return me->_deviceHasNetwork("tunnel_health").future();
  };
  config.connected = [page] {
    HomePageState* me = page();
    return me && me->mounted() && me->_connectState == ConnectState::connect;
  };
  // A running connect call or an active apply lease counts as busy, as the tunnel may be changing
  // at that moment.
  config.busy = [page] {
    HomePageState* me = page();
    return me && (me->_connectFlow._connectCallRunning || MyVPN::state().activeApplyLeases > 0);
  };
  _health._tunnelHealth = std::make_unique<TunnelHealthWatchdog>(std::move(config));
  return *_health._tunnelHealth;
}

async::Task<void> HomePageState::_verifyTunnelHealth() {
  const async::Task<void> checking = _checkTunnelHealth(/*settle=*/true);
  co_await checking;
}

async::Task<void> HomePageState::_checkTunnelHealth(bool settle) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  // Everything the check compares later is copied before the first await; read afterwards, the
  // values would match themselves and hide a change.
  const int operation = _operationSeq;
  const int revision = MyVPN::state().intentRevision;
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  const std::string target = _healthTargetServiceId();
  const VPNProtocolType protocol = _protocol;
  // A check that verifies a network change: the change's check is finished with its verdict.
  const std::shared_ptr<TunnelNetworkCheck> networkCheck = std::exchange(_health._verifyingNetworkCheck, nullptr);
  if (target.empty()) co_return;

  TunnelHealthWatchdog& watchdog = _tunnelHealthWatchdog();
  const async::Task<TunnelHealth> inspecting = watchdog.inspect(settle);
  TunnelHealth health = TunnelHealth::unknown;
  try {
    health = co_await inspecting;
  } catch (...) {
    // A probe that failed: the change's check still ends, without a verdict.
    if (networkCheck) networkCheck->finish("none", std::string(backendName(protocol)), "unknown").ignore();
    // Passed on after the network check has ended, so the caller still learns that the inspection
    // failed.
    throw;
  }
  if (networkCheck) {
    // The snapshot shows the tunnel as the verdict saw it.
    const async::Future<void> snapshot = networkCheck->takeSnapshot();
    co_await snapshot;
  }

  // Compared after both awaits, so a change during the snapshot is caught as well as one during
  // the inspection. The target and protocol on the next lines belong to the same test.
  const bool current = mounted() && _operationSeq == operation && account.accountCurrent() &&
                       MyVPN::state().intentRevision == revision;
  if (!current || _healthTargetServiceId() != target || _protocol != protocol) co_return;

  const std::string backend(backendName(protocol));
  // The record takes only a yes or no, so an unknown verdict is left out; passed on, it would be
  // stored as no traffic.
  if (health != TunnelHealth::unknown) AutofixTrigger::recordTraffic(health == TunnelHealth::alive, backend, target);
  if (health == TunnelHealth::alive) _clearTunnelHealthSnackBar();
  // The active tunnel can belong to a service other than the selected one. Recovery works on the
  // selection, so it is put off, and the watchdog is not asked to decide on this verdict.
  if (health == TunnelHealth::dead && (!_selectedService || _selectedService->id() != target)) {
    MyVPN::trace("tunnel health: waiting for the matching service before recovery");
    co_return;
  }
  // Asked only for a verdict that passed every test above, so an outdated check does not influence
  // the watchdog's decisions.
  const TunnelHealthAction action = watchdog.decide(health);
  // Not awaited, so recovery does not wait for the report to finish.
  if (networkCheck) networkCheck->finish(toString(action), backend, toString(health)).ignore();
  switch (action) {
    case TunnelHealthAction::none:
      co_return;
    case TunnelHealthAction::giveUp: {
      const async::Task<void> givingUp = _tunnelHealthGiveUp(target, protocol);
      co_await givingUp;
      co_return;
    }
    case TunnelHealthAction::reconnect: {
      const async::Task<void> reconnecting = _tunnelHealthReconnect(target, protocol);
      co_await reconnecting;
      co_return;
    }
  }
}

async::Task<void> HomePageState::_tunnelHealthGiveUp(std::string serviceId, VPNProtocolType protocol) {
  MyVPN::trace("tunnel health: still no traffic after a reconnect");
  // Must be read before recordGaveUp below, so that it shows the reason from before this give-up;
  // it decides whether the notice is new to the user.
  const AutofixLocalReason before = AutofixTrigger::localReason(serviceId);
  const std::string backend(backendName(protocol));
  std::optional<long long> nextRetry;
  if (const std::optional<time::MonoTime> at = _tunnelHealthWatchdog().nextRetryAt()) {
    const time::MonoTime now = async::Executor::current()->now();
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(*at - now).count();
    // Whole seconds, with the fraction cut off and the result kept in range: 90.7 s ahead gives
    // 90, a time 5 s past gives 0, and 2000000 s gives 1048576. Without a retry time the value
    // stays empty instead of 0.
    nextRetry = std::clamp<long long>(seconds, 0, kMaxRetrySeconds);
  }
  ConnectionEvents::tunnelNoTraffic("gave_up", backend, serviceId, std::nullopt, nextRetry);
  AutofixTrigger::recordGaveUp(backend, serviceId);
  // Changes no field; it asks for a rebuild now that the give-up has been recorded.
  update([] {});
  if (before == AutofixLocalReason::tunnelDead) co_return;
  // A give-up that follows another with no traffic seen in between shows nothing new.
  _showTunnelDeadGaveUpNotice();
  co_return;
}

// Decides how far the app may go: no special handling, an offer to switch, or a switch made for
// the user. The service must still be the selected one and be offered Draxo as a choice; a switch
// already under way rules it out.
HomePageState::RussiaNoTraffic HomePageState::_russiaNoTrafficCase(const std::string& serviceId,
                                                                   VPNProtocolType protocol) {
  if (protocol == VPNProtocolType::korvelDraxo || _switch._switching) return RussiaNoTraffic::no;
  if (!_selectedService || _selectedService->id() != serviceId) return RussiaNoTraffic::no;
  const ActiveService& service = *_selectedService;
  // Free, shared and company services connect with Draxo only.
  if (service.isFree() || service.isShared() || service.isCorporate()) return RussiaNoTraffic::no;
  const std::vector<VPNProtocolType> offered = MyVPN::availableProtocolsForService(&service);
  const bool draxoOffered = std::find(offered.begin(), offered.end(), VPNProtocolType::korvelDraxo) != offered.end();
  const RussiaProtocolPolicy& policy = RussiaProtocolPolicy::instance();
  if (!policy.warnOnPick(_uiLanguageCode(), std::string(backendName(protocol)), draxoOffered)) {
    return RussiaNoTraffic::no;
  }
  // The policy has already said to warn. With no network country known, that warning cannot rest
  // on the network, so the caller only offers the switch; with a known country it switches by
  // itself.
  return policy.networkCountry().empty() ? RussiaNoTraffic::byLanguageOnly : RussiaNoTraffic::byNetworkCountry;
}

async::Task<void> HomePageState::_tunnelHealthReconnect(std::string serviceId, VPNProtocolType protocol) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  _setTunnelHealthInRecovery(true);
  // Holds an exception until the clean-up at the end has run, so the recovery flag and the notice
  // function are reset on success and failure alike.
  std::exception_ptr failure;
  try {
    const std::string backend(backendName(protocol));
    const RussiaNoTraffic russia = _russiaNoTrafficCase(serviceId, protocol);
    if (russia == RussiaNoTraffic::byNetworkCountry) {
      MyVPN::trace("tunnel health: no traffic on " + std::string(vpnProtocolTypeName(protocol)) +
                   " from Russia — back to DRAXO");
      ConnectionEvents::tunnelNoTraffic("switch_draxo", backend, serviceId);
      // Kept for comparison after the switch: a home error that differs from this one means the
      // switch brought up a new message, and the success notice must not cover it.
      const std::optional<std::string> errorBefore = _homeError;
      const ActiveServicePtr service = _selectedService;
      const async::Task<bool> switching = _switchLiveTunnelToDraxo(service);
      co_await switching;
      // The switch's return value is not used. Success is read from the page: Draxo is the
      // protocol, no switch is running or has left a stop error, the home error is unchanged and
      // the same service is selected.
      if (mounted() && _protocol == VPNProtocolType::korvelDraxo && !_switch._switching && !_switch._switchStopError &&
          _homeError == errorBefore && _selectedService && _selectedService->id() == serviceId) {
        _showTunnelHealthNotice(_text("ru_protocol_no_traffic_switched"));
      }
    } else {
      const std::string trigger = _tunnelHealthWatchdog().trigger();
      MyVPN::trace("tunnel health: connected but no traffic — reconnecting (" + trigger + ")");
      ConnectionEvents::tunnelNoTraffic("reconnect", backend, serviceId, trigger);
      if (russia == RussiaNoTraffic::byLanguageOnly) {
        // Only the UI language says Russia: the switch is offered, never made for the user.
        MyVPN::trace("tunnel health: the UI language suggests Russia — offering DRAXO");
        const ActiveServicePtr service = _selectedService;
        // Stored as a function so that the notice can be shown again while recovery runs. It
        // captures the page directly, which holds because the page owns it and it is cleared
        // before this coroutine ends.
        _health._recoveryNotice = [this, service] {
          _showTunnelHealthNotice(_text("ru_protocol_no_traffic_offer"), _text("ru_protocol_warning_switch_draxo"),
                                  [this, service] { _switchLiveTunnelToDraxo(service).ignore(); });
        };
      } else {
        _health._recoveryNotice = [this] { _showTunnelHealthNotice(_text("tunnel_dead_recovering")); };
      }
      _health._recoveryNotice();
      // Comes before the recovery itself, so the watchdog knows that the reconnect which follows
      // is its own.
      _tunnelHealthWatchdog().beginRecovery();
      const async::Task<void> recovering = _tunnelHealthRecover(serviceId, protocol);
      co_await recovering;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // Cleared before the recovery flag, so the function is already gone when the flag changes.
  _health._recoveryNotice = nullptr;
  _setTunnelHealthInRecovery(false);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvel::app
