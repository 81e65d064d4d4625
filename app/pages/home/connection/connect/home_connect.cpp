// Connecting from the home screen: one controller connect at a time within its bound.
//
// A connect passes through admission (the button shows connecting), the service refresh,
// the controller's call under an owned configuration-apply attempt, and its outcome, which
// may hand the tunnel to the wait for it. After every wait it runs its connect test and
// falls silent when another operation, account or selection took the screen.

#include <exception>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_configuration_apply_attempt.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/timeout.h"

namespace korvel::app {

namespace async = toolkit::async;


async::Task<void> HomePageState::_connect(HomeConnectArgs args) {
  // ---- admission
  if (args.isCurrent && !args.isCurrent()) co_return;
  if (args.service && (!_selectedService || args.service->id() != _selectedService->id())) co_return;
  if (!args.isCurrent) ++_userActionSeq;

  auto record = std::make_shared<HomeConnectRecord>(args, captureIdentity(),
                                                    HomeErrorOrigin::capture({.silent = args.silent}));
  record->protocol = args.protocol.value_or(_protocol);
  record->switchSeq = _switch._switchSeq;
  record->adoptableRevision = MyVPN::state().intentRevision;
  const std::string name(vpnProtocolTypeName(record->protocol));

  _liveTunnel._reconnectingInPlace = false;
  _liveTunnel._liveStoppedOutside = false;
  _connectFlow._reconnectQueued = false;

  if (_connectFlow._connectCallRunning) {
    // Only one connect call runs at a time; a second request is dropped, not queued.
    MyVPN::trace("connect: " + name + " skipped, a call is already running");
    if (_buttonPressed) update([this] { _buttonPressed = false; });
    co_return;
  }

  _connectFlow._connectAttemptOpen = true;
  _clearTunnelHealthSnackBar();
  record->priorState = _connectState;
  update([this, record] {
    _buttonPressed = false;
    connectState(ConnectState::connecting);
    _dropStaleSwitchError();
    _setHomeError(std::nullopt, {.origin = record->origin});
    _connectFlow._killSwitchBlocked = false;
  });

  record->operationId = ++_operationSeq;
  record->ownOperation = record->operationId;
  if (args.onOwnOperation) args.onOwnOperation(record->operationId);
  _connectFlow._connectCallRunning = true;
  record->admissionPending = true;
  const CurrencyTest connectTest = _connectTestOf(record);
  _connectFlow._connectAttemptCurrent = connectTest;

  if (args.onPendingAttempt) {
    std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
    args.onPendingAttempt(
        [weak, record]() -> async::Future<void> {
          std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
          if (!page) return async::makeReadyFuture();
          return static_cast<HomePageState*>(page.get())->_cancelConnectAdmission(record).future();
        },
        [record] { return record->admissionPending; });
  }
  if (!connectTest()) {
    record->admissionPending = false;
    _releaseConnectCall(*record);
    co_return;
  }

  // ---- offline watch
  if (record->priorState == ConnectState::disconnect) _watchConnectOffline(record);

  // ---- service
  ActiveServicePtr service = args.service;
  if (!service) {
    std::exception_ptr failure;
    try {
      service = co_await _freshServiceForConnect(connectTest);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      record->admissionPending = false;
      const bool current = connectTest();
      _releaseConnectCall(*record);
      if (current) {
        // The button must not stay on connecting with no call behind it.
        _endConnectOffWithCheckInternet(*record);
        std::rethrow_exception(failure);
      }
      co_await _awaitOfflineAbort(record);
      co_return;
    }
  }
  record->admissionPending = false;
  if (_operationSeq != record->operationId || !connectTest() || !service) {
    _releaseConnectCall(*record);
    co_await _awaitOfflineAbort(record);
    co_return;
  }
  MyVPN::trace("connect: " + name + " for " + service->id());

  co_await _finishConnect(record, service);
}

async::Task<void> HomePageState::_finishConnect(std::shared_ptr<HomeConnectRecord> record, ActiveServicePtr service) {
  const CurrencyTest connectTest = _connectTestOf(record);
  const std::string name(vpnProtocolTypeName(record->protocol));

  // ---- call
  if (!connectTest()) {
    _releaseConnectCall(*record);
    co_await _awaitOfflineAbort(record);
    co_return;
  }
  const CurrencyTest ownerTest = _connectOwnerTestOf(record);
  record->attempt =
      MyVPN::beginOwnedConfigurationApply([ownerTest]() -> std::optional<bool> { return ownerTest(); });
  record->callPending = true;
  const time::Duration bound =
      record->protocol == VPNProtocolType::korvelDraxo ? draxoConnectCallBound : connectCallBound;
  if (record->args.onPendingAttempt) {
    std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
    record->args.onPendingAttempt(
        [weak, record]() -> async::Future<void> {
          std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
          if (!page) return async::makeReadyFuture();
          return static_cast<HomePageState*>(page.get())->_cancelPendingConnectCall(record).future();
        },
        [record] { return record->callPending; });
  }
  if (!connectTest() || record->attempt->cancelled) {
    co_await _awaitOfflineAbort(record);
    record->callPending = false;
    record->attempt->finish();
    _releaseConnectCall(*record);
    co_return;
  }

  const async::Future<bool> call =
      MyVPN::connectService(service, record->protocol, std::nullopt, record->args.userInitiated, record->attempt);
  record->callIssued = true;
  {
    std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
    call.onComplete([weak, record](const async::Future<bool>&) {
      record->callPending = false;
      std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
      if (page) static_cast<HomePageState*>(page.get())->_observeConnectCancel(record).future().ignore();
    });
  }
  // The controller took the next revision when it started: that one is this connect's own.
  _adoptIntentHookOf(record)(MyVPN::state().intentRevision);

  std::optional<bool> answer;
  std::exception_ptr failure;
  bool timedOut = false;
  try {
    const async::Future<bool> bounded = async::timeout(call, bound);
    answer = co_await bounded;
  } catch (const async::TimeoutException&) {
    // The call's own time-out is a failure of the call; only the bound's is a time-out.
    if (call.isReady()) {
      failure = std::current_exception();
    } else {
      timedOut = true;
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (timedOut) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    MyVPN::trace("connect: " + name + " call exceeded " + std::to_string(seconds) + "s");
  }
  if (failure) {
    if (!record->callIssued) record->callPending = false;
    record->attempt->finish();
    const bool current = _operationSeq == record->operationId && connectTest();
    _releaseConnectCall(*record);
    if (current) {
      // The call failed outright: nothing waits for the tunnel, so the button goes off.
      _endConnectOffWithCheckInternet(*record);
    }
    co_await _awaitOfflineAbort(record);
    std::rethrow_exception(failure);
  }

  record->attempt->finish();
  _releaseConnectCall(*record);
  if (!mounted() || _operationSeq != record->operationId || !connectTest()) {
    co_await _awaitOfflineAbort(record);
    co_return;
  }
  co_await _connectOutcome(record, service, answer);
  co_await _awaitOfflineAbort(record);
}

async::Task<bool> HomePageState::_nopayConnectOwn() {
  ActiveServicePtr own;
  for (const ActiveServicePtr& candidate : _servicesList._services) {
    if (!candidate || candidate->isFree()) continue;
    const std::string& id = candidate->id();
    if (id.starts_with("free:")) continue;
    own = candidate;
    break;
  }
  if (!own || !mounted()) co_return false;
  AutofixTrigger::markFresh(own->id());
  update([this, own] { _selectedService = own; });
  // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
  const async::Task<void> connecting = _connect(HomeConnectArgs{.userInitiated = true});
  co_await connecting;
  co_return mounted() && _connectState == ConnectState::connect;
}

}  // namespace korvel::app
