// The trouble-shooter's forced stop (after a normal stop failed) and the return of the VPN
// after a check that had it off.

#include <chrono>
#include <memory>
#include <string>
#include <typeinfo>

#include "app/pages/home/connection/autofix/home_autofix_target.h"
#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

using namespace std::chrono_literals;

constexpr time::Duration kForcedStopWait = 20s;
constexpr time::Duration kControllerStopWait = 10s;

}  // namespace

async::Task<bool> HomePageState::_autofixForceStop(HomeAutofixOwnerPtr owner, DisconnectSource source) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!_autofixResync(*owner)) co_return false;
  if (MyVPN::state().activeServiceId && *MyVPN::state().activeServiceId != owner->targetServiceId &&
      *MyVPN::state().activeServiceId != owner->expectedServiceId) {
    MyVPN::trace("autofix: force stop refused, another VPN is up");
    co_return false;
  }
  const time::MonoTime started = async::Executor::current()->now();
  MyVPN::trace("autofix: force stop, state=" + std::string(connectStateName(_connectState)));
  const CurrencyTest context = [this, owner] { return _autofixContextCurrent(*owner); };
  const bool keepHold = _health._autofixWindowOpen(*owner);
  try {
    const async::Task<void> stopping = _disconnect(
        {.source = source, .isCurrent = context, .keepReconnectHold = keepHold, .onOwnIntent = _autofixAdoptIntent(owner)});
    co_await stopping;
  } catch (const std::exception& error) {
    MyVPN::trace(std::string("autofix: force stop raised ") + typeid(error).name());
  } catch (...) {
    MyVPN::trace("autofix: force stop raised unknown");
  }
  if (!_autofixResync(*owner)) co_return false;
  bool down = false;
  {
    const async::Future<bool> waiting = MyVPN::waitUntilDisconnected(kForcedStopWait, context);
    down = co_await waiting;
  }
  if (!_autofixResync(*owner)) co_return false;
  if (!down) {
    try {
      const async::Future<bool> stopping = MyVPN::disconnect(
          {.source = source,
           .beforeNativeStop = [this, owner]() -> std::optional<bool> { return _autofixContextCurrent(*owner); },
           .keepReconnectHold = keepHold});
      co_await stopping;
    } catch (...) {
    }
    if (!_autofixResync(*owner)) co_return false;
    const async::Future<bool> waiting = MyVPN::waitUntilDisconnected(kControllerStopWait, context);
    down = co_await waiting;
    if (!_autofixResync(*owner)) co_return false;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(async::Executor::current()->now() - started);
  MyVPN::trace("autofix: force stop done, down=" + std::string(down ? "true" : "false") + " in " +
               std::to_string(ms.count()) + " ms");
  if (down && mounted()) {
    update([this] {
      connectState(ConnectState::disconnect);
      _liveTunnel._reconnectingInPlace = false;
      _liveTunnel._liveStoppedOutside = false;
      _setHomeError(std::nullopt);
    });
  }
  co_return down;
}

async::Task<void> HomePageState::_autofixRestoreConnect(HomeAutofixOwnerPtr owner, bool lenient) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (lenient ? !_autofixSameFlow(*owner) : !_autofixCurrent(*owner)) {
    if (lenient) MyVPN::trace("autofix: no return of the VPN, another flow took over");
    co_return;
  }
  if (_connectState != ConnectState::disconnect) {
    MyVPN::trace("autofix: no return of the VPN needed, state=" + std::string(connectStateName(_connectState)));
    co_return;
  }
  if (lenient) MyVPN::trace("autofix: bringing the VPN back");
  const ActiveServicePtr target = autofixTargetService(_servicesList._services, /*selected=*/nullptr,
                                                       _free._savedFreeService, owner->targetServiceId);
  if (!target) co_return;
  update([this, owner, target] {
    _selectedService = target;
    _protocol = owner->targetProtocol;
    owner->expectedServiceId = target->id();
    owner->expectedProtocol = owner->targetProtocol;
  });
  MyVPN::state()._selectedProtocol = owner->targetProtocol;
  _tunnelHealthWatchdog().userConnected();
  if (lenient) owner->controllerRevision = MyVPN::state().intentRevision;
  try {
    const async::Task<void> connecting =
        _connect({.protocol = owner->targetProtocol,
                  .isCurrent = [this, owner] { return _autofixCurrent(*owner); },
                  .ownerCurrent = [this, owner] { return _autofixContextCurrent(*owner); },
                  .onOwnIntent = _autofixAdoptIntent(owner)});
    co_await connecting;
  } catch (...) {
  }
}

async::Task<void> HomePageState::_autofixRestore(HomeAutofixOwnerPtr owner) {
  if (_health._autofixWindowOpen(*owner)) {
    const async::Future<void> closing = _autofixCloseWindow(_health._autofixOffWindow, /*restore=*/true);
    co_await closing;
    co_return;
  }
  const async::Task<void> restoring = _autofixRestoreConnect(owner);
  co_await restoring;
}

}  // namespace korvel::app
