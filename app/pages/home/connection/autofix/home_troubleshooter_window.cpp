// The trouble-shooter's VPN-off window: while the trouble-shooter measures the network
// directly, the page stops the VPN inside a connection-check hold (the rest of the device
// stays blocked), bounded to 110 s. The window's one closing brings the VPN back within 35 s,
// unless the check found the tunnel itself dead, and always releases the hold.

#include <chrono>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/features/autofix/autofix_bypass.h"
#include "app/features/autofix/controller/autofix_controller.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kCheckStopWait = 15s;
constexpr const char* kStopNotConfirmed = "Autofix original stop not confirmed";
constexpr const char* kVpnDoesNotStop = "Autofix: the VPN does not stop";

}  // namespace

async::Task<void> HomePageState::_autofixOpenWindow(HomeAutofixOwnerPtr owner) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (_health._autofixWindowOpen(*owner)) co_return;
  if (_health._autofixOffWindow) _autofixCloseWindow(_health._autofixOffWindow, /*restore=*/false).ignore();
  ActiveServicePtr target;
  for (const ActiveServicePtr& service : _servicesList._services) {
    if (service && service->id() == owner->targetServiceId) target = service;
  }
  if (!target) target = _selectedService;
  if (!target) co_return;
  const async::Future<SwitchHold> holding = MyVPN::holdForCheck(target, owner->targetProtocol);
  const SwitchHold hold = co_await holding;
  if (!hold.token && !hold.gateToken) co_return;
  auto window = std::make_shared<HomeAutofixOffWindow>();
  window->owner = owner;
  window->hold = hold;
  if (!mounted()) {
    MyVPN::endCheckHold(hold).ignore();
    co_return;
  }
  if (_health._autofixOffWindow && !_health._autofixOffWindow->closed)
    _autofixCloseWindow(_health._autofixOffWindow, false).ignore();
  _health._autofixOffWindow = window;
  ReconnectHold::setCheckWindow(true);
  // A hold that keeps the app's own requests inside it too needs the runner's bypass proxy for
  // the check's requests to the backend; a hold that lets the app through (this runner's)
  // needs none.
  if (hold.appInsideHold()) {
    const async::Future<std::optional<std::string>> starting = AutofixBypassProxy::start();
    const std::optional<std::string> proxy = co_await starting;
    if (!mounted() || window->closed || _health._autofixOffWindow != window) {
      if (proxy) AutofixBypassProxy::stop().ignore();
      co_return;
    }
    ReconnectHold::checkProxy = proxy;
    window->bypassStarted = proxy.has_value();
    if (!proxy) MyVPN::trace("autofix: bypass proxy not started, the check cannot reach the server");
  }
  std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
  std::weak_ptr<HomeAutofixOffWindow> weakWindow = window;
  window->timeLimit.emplace(*async::Executor::current(), autofixWindowLimit, [this, weak, weakWindow] {
    std::shared_ptr<toolkit::ui::StateBase> me = weak.lock();
    HomeAutofixOffWindowPtr expired = weakWindow.lock();
    if (me && expired) _autofixExpireWindow(expired);
  });
  MyVPN::trace("autofix: VPN off for the check, rest of the device held");
}

void HomePageState::_autofixExpireWindow(HomeAutofixOffWindowPtr window) {
  if (!window || window->closed || window->reconnecting) return;
  MyVPN::trace("autofix: the check ran out of time, bringing the VPN back");
  // A check still under way fails with "timeout"; its end would close the window too, and
  // every closer shares the one closing.
  if (window->owner) {
    if (std::shared_ptr<AutofixController> controller = window->owner->controller.lock()) controller->expireCheck();
  }
  _autofixCloseWindow(window, /*restore=*/true).ignore();
}

async::Future<void> HomePageState::_autofixCloseWindow(HomeAutofixOffWindowPtr window, bool restore,
                                                      bool respectDeadTunnel) {
  if (!window) return async::makeReadyFuture();
  if (restore && respectDeadTunnel && window->owner && window->owner->measuredTunnelTraffic == false &&
      !window->owner->backendAllOk) {
    // The check found the tunnel itself dead: bringing it back would only bring back the fault.
    restore = false;
    VpnDesiredState::forget("autofix_dead_tunnel").ignore();
  }
  if (window->closing) return *window->closing;
  window->closing = _autofixRunClosing(window, restore).future();
  return *window->closing;
}

async::Task<void> HomePageState::_autofixRunClosing(HomeAutofixOffWindowPtr window, bool restore) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  MyVPN::trace(std::string("autofix: closing the window, restore=") + (restore ? "true" : "false"));
  if (window->timeLimit) window->timeLimit->cancel();
  if (restore && window->owner) {
    try {
      HomeAutofixOwnerPtr owner = window->owner;
      const async::Future<void> restoring = ReconnectHold::bypassCheck(
          [this, owner] { return _autofixRestoreConnect(owner, /*lenient=*/true).future(); });
      const async::Future<void> bounded = async::timeout(restoring, autofixRestoreLimit);
      co_await bounded;
    } catch (const std::exception& error) {
      MyVPN::trace(std::string("autofix: the VPN did not come back in time (") + typeid(error).name() + ")");
    } catch (...) {
      MyVPN::trace("autofix: the VPN did not come back in time (unknown)");
    }
  }
  window->closed = true;
  if (_health._autofixOffWindow == window) {
    _health._autofixOffWindow.reset();
    ReconnectHold::setCheckWindow(false);
  }
  if (window->bypassStarted) {
    window->bypassStarted = false;
    const async::Future<void> stopping = AutofixBypassProxy::stop();
    co_await stopping;
  }
  MyVPN::trace("autofix: releasing the hold");
  const async::Future<void> ending = MyVPN::endCheckHold(window->hold);
  co_await ending;
  MyVPN::trace("autofix: window closed");
}

async::Task<void> HomePageState::_autofixStopForCheck(HomeAutofixOwnerPtr owner) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
  {
    const async::Task<void> opening = _autofixOpenWindow(owner);
    co_await opening;
  }
  if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
  const CurrencyTest current = [this, owner] { return _autofixCurrent(*owner); };
  std::exception_ptr failure;
  try {
    const CapturedStop capturedStop = [owner](DisconnectSource, AdoptHook) -> async::Future<bool> {
      return owner->stop ? owner->stop() : async::makeReadyFuture(false);
    };
    const async::Task<void> stopping = _disconnect({.source = DisconnectSource::autofix,
                                                   .capturedStop = capturedStop,
                                                   .isCurrent = current,
                                                   .keepReconnectHold = _health._autofixWindowOpen(*owner),
                                                   .onOwnIntent = _autofixAdoptIntent(owner)});
    co_await stopping;
    if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
    const async::Future<bool> waiting = MyVPN::waitUntilDisconnected(kCheckStopWait, current);
    const bool down = co_await waiting;
    if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
    const async::Future<ConnectionStatus> reading = _statusKeepingUnknown(current);
    if (down && co_await reading == ConnectionStatus::disconnected) {
      MyVPN::trace("autofix: VPN stopped for the check");
      co_return;
    }
    throw std::runtime_error(kStopNotConfirmed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!_autofixContextCurrent(*owner)) std::rethrow_exception(failure);
  std::string text = "unknown";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    text = error.what();
  } catch (...) {
  }
  const async::Future<ConnectionStatus> reading =
      _statusKeepingUnknown([this, owner] { return _autofixContextCurrent(*owner); });
  const ConnectionStatus status = co_await reading;
  if (!_autofixResync(*owner)) throw std::runtime_error(kConnectOwnershipChanged);
  if (status == ConnectionStatus::disconnected) {
    MyVPN::trace("autofix: captured stop refused (" + text + "), but the VPN is already off");
    if (mounted()) {
      update([this] {
        connectState(ConnectState::disconnect);
        _setHomeError(std::nullopt);
      });
    }
    co_return;
  }
  MyVPN::trace("autofix: captured stop refused (" + text + "), VPN " + toString(status) +
               ": stopping the current tunnel");
  const async::Task<bool> forcing = _autofixForceStop(owner);
  if (!co_await forcing) throw std::runtime_error(kVpnDoesNotStop);
}

async::Task<bool> HomePageState::_autofixAliveNow(HomeAutofixOwnerPtr owner) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!_autofixResync(*owner)) co_return false;
  if (!_selectedService || _connectState != ConnectState::connect || _connectFlow._connectCallRunning ||
      MyVPN::state().activeServiceId != _selectedService->id()) {
    co_return false;
  }
  const std::string serviceId = _selectedService->id();
  const VPNProtocolType protocol = _protocol;
  const async::Task<TunnelHealth> inspecting = _tunnelHealthWatchdog().inspect(/*settle=*/false);
  const TunnelHealth health = co_await inspecting;
  MyVPN::trace(std::string("autofix: connect and check on a live tunnel: ") + toString(health));
  if (_autofixContextCurrent(*owner) && _selectedService && _selectedService->id() == serviceId &&
      MyVPN::state().activeServiceId == serviceId && _connectState == ConnectState::connect &&
      health != TunnelHealth::unknown) {
    AutofixTrigger::recordTraffic(health == TunnelHealth::alive, std::string(backendName(protocol)), serviceId);
    co_return health == TunnelHealth::alive;
  }
  co_return false;
}

void HomePageState::_autofixEverythingInOrder(const HomeAutofixOwner& owner, const std::string& controllerServiceId) {
  if (!_autofixContextCurrent(owner)) return;
  if (owner.targetServiceId != controllerServiceId) AutofixTrigger::resolved(owner.targetServiceId);
  _tunnelHealthWatchdog().userConnected();
  _clearTunnelHealthSnackBar();
}

}  // namespace korvel::app
