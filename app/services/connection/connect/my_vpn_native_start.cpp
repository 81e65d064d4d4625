// Native start serialisation: every tunnel start of the controller passes this gate. A
// start runs its step only after every earlier start finished and every stop in flight
// ended, only while its caller is current, and only once an earlier shutdown that was never
// confirmed has been confirmed; a start that finishes after its caller was superseded is
// stopped before the gate answers.

#include "app/services/connection/kill_switch_settings.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/async/when.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;
using namespace my_vpn;

namespace {

// Matched only as a prefix of the result detail, so text after the colon doesn't affect the match.
constexpr const char* kDraxoCleanupFailed = "DRAXO_CLEANUP_FAILED:";

ConnectResult superseded() { return ConnectResult{ConnectResultReason::superseded, std::nullopt}; }
ConnectResult refused(const char* detail) { return ConnectResult{ConnectResultReason::unknown, detail}; }

// All parameters are taken by value because the coroutine outlives the call that started it.
// isCurrent and startStep are called unchecked and must be set; nativeIssued and
// readCapturedPhysicalStop may be empty.
Task<ConnectResult> runTask(std::optional<Future<void>> predecessor, AccountRequestScope scope, VpnDriver driver,
                            std::function<bool()> isCurrent, std::function<bool()> nativeIssued,
                            std::function<Future<ConnectResult>()> startStep,
                            std::function<PhysicalStop()> readCapturedPhysicalStop) {
  // Reads at the moment of each call, so a stop captured while startStep runs is still seen; an
  // empty reader gives null.
  const auto captured = [&readCapturedPhysicalStop]() -> PhysicalStop {
    return readCapturedPhysicalStop ? readCapturedPhysicalStop() : nullptr;
  };
  if (predecessor) co_await *predecessor;  // settles, never fails
  // Looped because another stop can register during the wait: with A and B listed, whenAll covers
  // those two, and a C added meanwhile causes a second round. The vector is copied since the
  // shared list can change while this coroutine is suspended.
  while (!MyVPN::state().nativeStartStop._nativeStops.empty()) {
    const Future<void> stopsEnded =
        toolkit::async::whenAll(std::vector<Future<void>>(MyVPN::state().nativeStartStop._nativeStops));
    co_await stopsEnded;
  }
  // Repeated after the waits, since the caller can be superseded during any suspension.
  if (!isCurrent()) co_return superseded();
  if (!co_await KillSwitchSettings::nativePreferencesDrained()) co_return refused(MyVPN::kPreferenceMutationNotDrained);
  if (!isCurrent()) co_return superseded();

  if (MyVPN::state().nativeStartStop._nativeStopUnconfirmed) {
    const Future<bool> fence = MyVPN::_everyEngineDisconnected(isCurrent);
    const bool clear = co_await fence;
    if (!clear) {
      // Tested first so that a superseded caller is not told of a shutdown problem. The
      // unconfirmed flag stays set on these exits, so the next start meets the fence again.
      if (!isCurrent()) co_return superseded();
      if (MyVPN::state().nativeStartStop._unconfirmedStop &&
          MyVPN::state().nativeStartStop._unconfirmedStop->scope.isCurrentNativeSession()) {
        co_return refused(MyVPN::kShutdownNeedsOwnedStop);
      }
      MyVPN::trace("native start: previous shutdown still unconfirmed, an engine is not disconnected");
      co_return refused(MyVPN::kShutdownNotConfirmed);
    }
    MyVPN::trace("native start: unconfirmed shutdown released, every engine is disconnected");
    if (MyVPN::state().nativeStartStop._capturedPhysicalStop) {
      MyVPN::_forgetPhysicalStop(MyVPN::state().nativeStartStop._capturedPhysicalStop->stop);
    }
    // The shared state is cleared before the next isCurrent check, so the release holds even if
    // this caller turns out to be superseded.
    MyVPN::state().nativeStartStop._unconfirmedStop.reset();
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = false;
    MyVPN::state().nativeStartStop._silentFenceEngines.clear();
    if (!isCurrent()) co_return superseded();
  }

  ConnectResult result;
  // C++ forbids co_await inside a catch handler, so the exception is kept and the stop is awaited
  // after the block.
  std::exception_ptr failure;
  try {
    const Future<ConnectResult> started = startStep();
    result = co_await started;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    if (nativeIssued && nativeIssued()) {
      // The outcome of this stop is ignored; the original exception is rethrown either way.
      const Future<bool> stopped = MyVPN::_confirmQueuedNativeStop(driver, scope, captured());
      co_await stopped;
    }
    std::rethrow_exception(failure);
  }

  // Placed ahead of the general failure path: this result is returned unchanged, with no stop
  // attempted and no isCurrent check.
  if (isDraxo(driver) && result.reason == ConnectResultReason::platformRejected && result.detail &&
      result.detail->starts_with(kDraxoCleanupFailed)) {
    // The engine could not clean up: the next start first sees every engine disconnected.
    MyVPN::state().nativeStartStop._nativeStopUnconfirmed = true;
    co_return result;
  }
  if (!result.succeeded()) {
    // A failed start may still have left a physical stop captured. If confirming it fails, that
    // refusal replaces the start's own error; otherwise a current caller gets the original failure
    // below.
    if (const PhysicalStop physical = captured()) {
      const Future<bool> stopped = MyVPN::_confirmQueuedNativeStop(driver, scope, physical);
      if (!co_await stopped) co_return refused(MyVPN::kShutdownNotConfirmed);
    }
  }
  if (isCurrent()) co_return result;

  const bool issued = nativeIssued && nativeIssued();
  // With nothing issued, a failed start needs no stop. A successful one is stopped only if the
  // revisions match: intent 8 with last stop 8 goes on to the stop, 8 with 7 returns here.
  if ((!result.succeeded() || MyVPN::state().intentRevision != MyVPN::state()._lastStopRevision) && !issued) {
    co_return superseded();
  }
  // Something may run that nobody owns any more.
  const Future<bool> stopped = MyVPN::_confirmQueuedNativeStop(driver, scope, captured());
  if (!co_await stopped) co_return refused(MyVPN::kShutdownNotConfirmed);
  co_return superseded();
}

}  // namespace

Future<ConnectResult> MyVPN::_runNativeStart(VpnDriver driver, std::function<bool()> isCurrent,
                                             std::function<bool()> nativeIssued,
                                             std::function<Future<ConnectResult>()> startStep,
                                             std::function<PhysicalStop()> readCapturedPhysicalStop) {
  // Captured at request time, not when the queued start gets its turn, so a later stop uses the
  // requester's scope.
  AccountRequestScope scope = captureScope();
  // Reading the old tail and storing the new one happen without suspension, which keeps the chain
  // single: B waits for A, and C waits for B.
  std::optional<Future<void>> predecessor = state().nativeStartStop._nativeStartTail;
  Future<ConnectResult> run = runTask(std::move(predecessor), std::move(scope), std::move(driver), std::move(isCurrent),
                                      std::move(nativeIssued), std::move(startStep), std::move(readCapturedPhysicalStop))
                                  .future();
  Future<void> tail = settledOf(run);
  state().nativeStartStop._nativeStartTail = tail;
  tail.onComplete([tail](const Future<void>&) {
    // Clears only its own tail. If B queued behind A, A's completion must leave B's tail in place,
    // or a later C would start without waiting for B.
    if (state().nativeStartStop._nativeStartTail && *state().nativeStartStop._nativeStartTail == tail) {
      state().nativeStartStop._nativeStartTail.reset();
    }
  });
  return run;
}

}  // namespace korvel::app
