// Stopping the tunnel from the home screen. Every stop the page starts comes here: the
// button shows disconnecting at once, goes off as soon as a scan sees the tunnel down (even
// before the stop call returns), and goes back to where it was, with a home error, when the
// stop cannot be confirmed. A newer connect, stop or account change makes a running stop
// stale; it then stops touching the page. A reconnect the user queued during the stop starts
// once the button ended off.

#include <chrono>
#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/vpn_desired_state.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

using namespace std::chrono_literals;

// A stop that lasted this long in connecting is a connect that never came up.
constexpr time::Duration kStuckConnectAge = 10s;
// The longest a captured stop may take to bring the tunnel down after its call returned.
constexpr time::Duration kCapturedStopSettle = 15s;
constexpr const char* kStopUnconfirmedKey = "disconnect_stop_unconfirmed";
constexpr const char* kCapturedStopNotConfirmed = "Autofix original stop not confirmed";

// These three sources count as a person's wish. The others, such as app or switching, may leave
// the session eligible for resuming and never count as a stuck connect.
bool byPerson(DisconnectSource source) {
  return source == DisconnectSource::user || source == DisconnectSource::zel || source == DisconnectSource::cli;
}

// The shared values of one disconnect, read by its early release loop and its finish.
struct StopRun {
  // Held through a shared pointer because the early release loop is started without being awaited
  // and its callbacks keep using these values.
  int operation = 0;
  int intent = 0;
  bool stopFinished = false;
  bool releasedEarly = false;
};

}  // namespace

toolkit::async::Task<void> HomePageState::_disconnect(HomeDisconnectArgs args) {
  const toolkit::async::Task<void> issued = _disconnectIssued(std::move(args));
  co_await issued;
}

// Takes a new operation number, shows disconnecting, issues the stop, then settles the button from
// the stop's result and a fresh status scan. Only a captured stop passes its failure to the
// caller; an ordinary one reports it on the page.
toolkit::async::Task<void> HomePageState::_disconnectIssued(HomeDisconnectArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  if (args.isCurrent && !args.isCurrent()) co_return;
  // A stop without a caller test counts as a user action of its own. Nested stops, such as the
  // watchdog's, bring a test and leave the counter alone.
  if (!args.isCurrent) ++_userActionSeq;

  const DisconnectSource source = args.source;
  const HomeIdentity account = HomeIdentity::capture(std::nullopt, _protocol);
  // Kept before the button changes, because an unconfirmed stop puts this state back.
  const ConnectState startState = _connectState;
  const std::optional<std::string> serviceId =
      MyVPN::state().activeServiceId ? MyVPN::state().activeServiceId : _selectedServiceIdForZel();
  const std::string protocolName(backendName(_protocol));
  const time::WallTime now = toolkit::async::Executor::current()->clock().wallNow();
  // A user stop 12 s into connecting counts as stuck, one after 9 s does not. It must be worked
  // out before the start time is cleared below.
  const bool stuckConnect = byPerson(source) && startState == ConnectState::connecting && _connectingSince &&
                            now - *_connectingSince >= kStuckConnectAge;
  _connectingSince.reset();

  // Down for a reason that is not the customer's: the app may bring it back.
  if (!byPerson(source) && VpnDesiredState::_wishServiceId) VpnDesiredState::markSessionResumeEligible();

  auto run = std::make_shared<StopRun>();
  // Raising the number makes older operations fail their tests. The hook lets an owning connect or
  // wait adopt it at once, before anything suspends.
  run->operation = ++_operationSeq;
  if (args.onOwnOperation) args.onOwnOperation(run->operation);

  _connectFlow._connectCallRunning = false;
  _liveTunnel._reconnectingInPlace = false;
  _liveTunnel._liveStoppedOutside = false;
  // Clears an older request, so only a reconnect queued while this stop runs can start at the end.
  _connectFlow._reconnectQueued = false;
  _connectFlow._connectAttemptOpen = false;

  MyVPN::trace("disconnect requested, state=" + std::string(connectStateName(_connectState)));
  _clearTunnelHealthSnackBar();
  _stopTunnelPoll();
  _releaseButtonAs(ConnectState::disconnecting);

  const CurrencyTest callerCurrent = args.isCurrent;
  const CurrencyTest stopCurrent = [account, callerCurrent] {
    return account.accountCurrent() && (!callerCurrent || callerCurrent());
  };
  // run->intent is filled in only after the stop has been issued, so this test means nothing
  // before that point.
  const CurrencyTest observationCurrent = [this, stopCurrent, run] {
    return mounted() && stopCurrent() && _operationSeq == run->operation &&
           MyVPN::state().intentRevision == run->intent;
  };
  // The exact opposite of observationCurrent, asked again after each wait before the page is
  // touched.
  const auto settledStale = [this, stopCurrent, run] {
    return !stopCurrent() || !mounted() || _operationSeq != run->operation ||
           MyVPN::state().intentRevision != run->intent;
  };
  // Does nothing once stale. Otherwise it restores the starting button state and shows the error
  // in one update; a switch uses its own error text.
  const auto showUnconfirmed = [this, observationCurrent, startState, source, origin] {
    if (!observationCurrent()) return;
    const std::string key = source == DisconnectSource::switching ? _switch._switchStopFailedKey : kStopUnconfirmedKey;
    const std::string text = _text(key);
    update([this, startState, source, origin, text] {
      connectState(startState);
      if (source == DisconnectSource::switching) _switch._switchErrorTunnelDown = false;
      _setHomeError(text, {.origin = origin});
    });
  };
  const auto showDown = [this] { _releaseButtonAs(ConnectState::disconnect); };
  const auto scan = [observationCurrent] {
    return _statusKeepingUnknown(observationCurrent);
  };

  // ---- issue the stop
  const bool captured = static_cast<bool>(args.capturedStop);
  toolkit::async::Future<bool> stopCall;
  try {
    if (captured) {
      stopCall = args.capturedStop(source, args.onOwnIntent);
    } else {
      stopCall = MyVPN::disconnect({.source = source, .keepReconnectHold = args.keepReconnectHold});
    }
  } catch (...) {
    // A throw while issuing becomes a failed future, so both kinds of failure reach the single
    // handler around the await.
    stopCall = toolkit::async::makeFailedFuture<bool>(std::current_exception());
  }
  // Read right after issuing, with no suspension between, so a revision taken by issuing the stop
  // counts as its own and not as a newer intent.
  run->intent = MyVPN::state().intentRevision;
  if (args.onOwnIntent) args.onOwnIntent(run->intent);

  // Captured, autofix and checkReconnect stops get no early release; their button goes off only
  // after the stop call has returned.
  if (!captured && source != DisconnectSource::autofix && source != DisconnectSource::checkReconnect) {
    _releaseWhenTunnelDown(
        observationCurrent,
        [run, showDown] {
          run->releasedEarly = true;
          MyVPN::trace("disconnect: tunnel already down, button released before the stop finished");
          showDown();
        },
        [run] { return !run->stopFinished; })
        .ignore();
  }

  std::exception_ptr failure;    // what the caller receives
  std::exception_ptr stopError;  // the stop call's own failure
  bool stopped = false;
  try {
    stopped = co_await stopCall;
  } catch (...) {
    stopError = std::current_exception();
  }
  // Set on success and on failure, so the early release loop sees that it is no longer needed.
  run->stopFinished = true;

  if (!stopError) {
    // False from a captured stop means it was not carried out. The caller gets an error even when
    // the page is already stale and shows nothing.
    if (captured && !stopped) {
      showUnconfirmed();
      failure = std::make_exception_ptr(toolkit::async::StateError(kCapturedStopNotConfirmed));
    } else if (!settledStale()) {
      const toolkit::async::Future<ConnectionStatus> firstScan = scan();
      const ConnectionStatus status = co_await firstScan;
      if (!settledStale()) {
        // Without a readable status, an early release stands, then the stop's own true is
        // believed, and only a false result is shown as unconfirmed.
        if (status == ConnectionStatus::unknown) {
          if (run->releasedEarly) {
            // Already shown down.
          } else if (stopped) {
            MyVPN::trace("disconnect: stop confirmed by its engine, status scan unknown");
            showDown();
          } else {
            MyVPN::trace("disconnect: VPN stop observation unavailable");
            showUnconfirmed();
          }
        } else {
          // A status with no matching button state leaves the button as it is.
          const ConnectState shown = connectStateFor(status).value_or(_connectState);
          _releaseButtonAs(shown);
          if (shown != ConnectState::disconnect) {
            if (!captured) {
              // The ordinary stop hands the rest of the wait to _waitForDisconnection, passing on
              // the intent hook and the stop's result.
              const toolkit::async::Task<void> down = _waitForDisconnection(
                  source, HomeDisconnectWaitArgs{.isCurrent = stopCurrent,
                                                 .keepReconnectHold = args.keepReconnectHold,
                                                 .onOwnIntent = args.onOwnIntent,
                                                 .stopped = stopped});
              co_await down;
            } else {
              // A captured stop waits here instead, and then needs a fresh scan that reads
              // disconnected; the wait's own true is not enough.
              const toolkit::async::Future<bool> gone =
                  MyVPN::waitUntilDisconnected(kCapturedStopSettle, observationCurrent);
              const bool wentDown = co_await gone;
              if (!settledStale()) {
                bool confirmed = false;
                if (wentDown) {
                  const toolkit::async::Future<ConnectionStatus> again = scan();
                  confirmed = co_await again == ConnectionStatus::disconnected;
                }
                if (!settledStale()) {
                  if (!confirmed) {
                    showUnconfirmed();
                    failure = std::make_exception_ptr(toolkit::async::StateError(kCapturedStopNotConfirmed));
                  } else {
                    update([this] { connectState(ConnectState::disconnect); });
                  }
                }
              }
            }
          }
        }
      }
    }
  } else if (run->releasedEarly) {
    // The tunnel was seen down, so the late error is only traced and does not reach the caller.
    MyVPN::trace("disconnect: stop finished with " + toolkit::async::describe(stopError) +
                 " after the tunnel was already down");
  } else {
    bool handled = false;
    if (!captured) {
      // An ordinary stop that threw may still have worked, so a scan decides: down counts as
      // success, anything else as unconfirmed.
      const toolkit::async::Future<ConnectionStatus> afterThrow = scan();
      const ConnectionStatus status = co_await afterThrow;
      if (settledStale()) {
        handled = true;
      } else if (status == ConnectionStatus::disconnected) {
        MyVPN::trace("disconnect: stop threw (" + toolkit::async::describe(stopError) +
                     "), but tunnel is already down");
        showDown();
        handled = true;
      }
    }
    if (!handled) {
      showUnconfirmed();
      if (captured) failure = stopError;
    }
  }

  // ---- finish
  const bool queuedReconnect = _connectFlow._reconnectQueued && source == DisconnectSource::user && !captured &&
                               mounted() && stopCurrent() && _operationSeq == run->operation &&
                               _connectState == ConnectState::disconnect;
  // Cleared only after its value was taken above, whatever the outcome, so it cannot start a
  // reconnect after a later stop.
  _connectFlow._reconnectQueued = false;
  // A queued reconnect suppresses the stuck report, as does a stop that did not end with the
  // button off.
  if (stuckConnect && !queuedReconnect && mounted() && stopCurrent() && _operationSeq == run->operation &&
      _connectState == ConnectState::disconnect) {
    AutofixTrigger::recordStuck(protocolName, serviceId.value_or(""));
  }
  if (queuedReconnect) {
    MyVPN::trace("button: starting queued reconnect after disconnect completed");
    // Not awaited: the stop finishes without waiting for the new connect.
    _connect(HomeConnectArgs{.userInitiated = true}).ignore();
  }
  // Thrown last, so the queue is cleared even when the stop failed.
  if (failure) std::rethrow_exception(failure);
}

// Clears the press and sets the state in one update, so the two change together.
void HomePageState::_releaseButtonAs(ConnectState state) {
  update([this, state] {
    _buttonPressed = false;
    connectState(state);
  });
}

void HomePageState::_stopTunnelPoll() {
  if (_liveTunnel._tunnelPollTimer) _liveTunnel._tunnelPollTimer->cancel();
  _liveTunnel._tunnelPollTimer.reset();
  if (_reactions._networkWakeTimer) _reactions._networkWakeTimer->cancel();
  _reactions._networkWakeTimer.reset();
  // The pending network check goes with its timer; nothing else holds one yet.
}

}  // namespace korvel::app
