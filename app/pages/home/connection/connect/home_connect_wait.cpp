// Waiting for the tunnel after a connect, under the connecting watchdog: one wait at a time
// watches a connecting tunnel; it survives its own stop and retry (it adopts the numbers they
// take) but not a user action, another selection or an account change.

#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/my_vpn.h"

namespace korvel::app {

namespace {

// What one wait captured at its start, shared by its tests and adoption hooks.
struct WaitCapture {
  HomeIdentity identity;
  int operation = 0;  // the adoptable operation id
  int revision = 0;   // the adoptable controller revision
  CurrencyTest isCurrent;
  CurrencyTest ownerCurrent;
  AdoptHook onOwnIntent;
  AdoptHook onOwnOperation;
};

}  // namespace

toolkit::async::Task<void> HomePageState::_waitForConnection(HomeWaitArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  if (!mounted()) co_return;
  if (args.isCurrent && !args.isCurrent()) co_return;
  if (_connectFlow._connectWaitRunning && _connectFlow._connectWaitCurrent && _connectFlow._connectWaitCurrent())
    co_return;

  const int waitNumber = ++_connectFlow._connectWaitSeq;
  auto capture = std::make_shared<WaitCapture>(WaitCapture{.identity = captureIdentity(),
                                                           .operation = _operationSeq,
                                                           .revision = MyVPN::state().intentRevision,
                                                           .isCurrent = args.isCurrent,
                                                           .ownerCurrent = args.ownerCurrent,
                                                           .onOwnIntent = args.onOwnIntent,
                                                           .onOwnOperation = args.onOwnOperation});
  const ActiveServicePtr capturedService = _selectedService;

  const CurrencyTest identityTest = [this, capture] {
    return identityCurrent(capture->identity) && (!capture->ownerCurrent || capture->ownerCurrent());
  };
  const CurrencyTest contextTest = [this, capture, identityTest] {
    return identityTest() && _operationSeq == capture->operation;
  };
  const CurrencyTest waitTest = [capture, contextTest] {
    return contextTest() && MyVPN::state().intentRevision == capture->revision &&
           (!capture->isCurrent || capture->isCurrent());
  };
  const AdoptHook operationHook = [capture, identityTest](int id) {
    if (!adoptsOperation(capture->operation, id)) return;
    if (capture->onOwnOperation) capture->onOwnOperation(id);
    if (identityTest()) capture->operation = id;
  };
  const AdoptHook revisionHook = [capture, contextTest](int revision) {
    if (!adoptsRevision(capture->revision, revision) || !contextTest()) return;
    capture->revision = revision;
    if (capture->onOwnIntent) capture->onOwnIntent(revision);
  };

  CapturedStop stop = args.capturedStop;
  if (!stop) {
    // The tunnel running now, stopped later only while this wait still owns it.
    std::function<toolkit::async::Future<bool>()> conditional = MyVPN::captureCurrentConditionalStop(
        [contextTest]() -> std::optional<bool> { return contextTest(); },
        capturedService ? capturedService->id() : std::string(), DisconnectSource::app);
    stop = [conditional](DisconnectSource, AdoptHook onIntent) {
      toolkit::async::Future<bool> issued = conditional();
      if (onIntent) onIntent(MyVPN::state().intentRevision);
      return issued;
    };
  }

  _connectFlow._connectWaitRunning = true;
  _connectFlow._connectWaitCurrent = waitTest;
  const time::Duration bound = args.timeout.value_or(watchdogTimeoutFor(MyVPN::state().splitTunnelActive));
  bool retry = false;
  std::exception_ptr failure;
  try {
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    const toolkit::async::Task<bool> watching = _watchConnecting(bound, stop, waitTest, revisionHook, operationHook);
    retry = co_await watching;
  } catch (...) {
    failure = std::current_exception();
  }
  if (_connectFlow._connectWaitSeq == waitNumber) {
    _connectFlow._connectWaitRunning = false;
    _connectFlow._connectWaitCurrent = nullptr;
  }
  if (failure) std::rethrow_exception(failure);

  if (retry && waitTest()) {
    HomeConnectArgs again{.protocol = capture->identity.protocol,
                          .isCurrent = waitTest,
                          .ownerCurrent = contextTest,
                          .onOwnIntent = revisionHook,
                          .onOwnOperation = operationHook,
                          .onPendingAttempt = args.onPendingAttempt};
    const toolkit::async::Task<void> retrying = _connect(std::move(again));
    co_await retrying;
  }
  // After a stop of the watchdog's own with the button off, the controller would restore
  // on-demand connecting for the captured protocol and service; on this platform there is
  // no on-demand setting to restore, so nothing is asked of it.
}

void HomePageState::_armConnectingWatchdog(CurrencyTest isCurrent) {
  if (isCurrent && !isCurrent()) return;
  if (_connectFlow._connectWaitRunning && _connectFlow._connectWaitCurrent && _connectFlow._connectWaitCurrent())
    return;
  if (!_liveTunnel._reconnectingInPlace && _connectState == ConnectState::connecting &&
      MyVPN::state().activeApplyLeases < 1) {
    _waitForConnection(HomeWaitArgs{}).ignore();
  }
}

}  // namespace korvel::app
