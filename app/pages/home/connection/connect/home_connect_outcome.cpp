// What a connect's answer from the controller turns into: the button's state and the home
// error for a refusal (with the free tier's retry and problem sheet), the stuck connect of a
// call that ran past its bound with the tunnel down, and the wait for a tunnel that started.

#include "app/pages/home/state/home_page_state.h"
#include "app/services/analytics/free_analytics.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/connect_failure_text.h"
#include "app/services/connection/free/free_pair_fallback.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/connection/my_vpn.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {

namespace async = toolkit::async;

namespace {

constexpr std::string_view kFreeErrorPrefix = "free_error:";

}  // namespace

std::string HomePageState::_connectFailureKey(const ConnectResult& result, const ActiveService& service) {
  return ConnectFailureText::keyFor(result, &service);
}

// The answer has three cases: false is a refusal, true a start, and empty means the call ran past
// its bound. _finishConnect calls _releaseConnectCall before coming here, which matters because
// the free retry goes back through _connect, and that drops a request while a call is running.
async::Task<void> HomePageState::_connectOutcome(std::shared_ptr<HomeConnectRecord> record, ActiveServicePtr service,
                                                 std::optional<bool> answer) {
  const std::string name(vpnProtocolTypeName(record->protocol));
  const CurrencyTest connectTest = _connectTestOf(record);

  // An empty optional does not equal false, so a call without an answer goes on to the status read
  // below.
  if (answer == false) {
    const ConnectResult result =
        MyVPN::state().lastConnectResult.value_or(ConnectResult{ConnectResultReason::unknown, {}});
    // Returns before touching the button, the error or the open-attempt flag, since the newer
    // attempt has set them for itself.
    if (result.reason == ConnectResultReason::superseded) {
      MyVPN::trace("connect: " + name + " superseded by a newer attempt, leaving the screen to it");
      co_return;
    }
    MyVPN::trace("connect: " + name + " failed: " + result.detail.value_or("-"));
    const std::string detail = result.detail.value_or("");

    // The flag stops a loop. The retry runs _connect, whose refusal comes back to this method;
    // finding the flag set, it skips this block and shows its error instead of retrying again.
    if (record->args.userInitiated && service->isFree() && !_connectFlow._freeRetryRunning) {
      _connectFlow._freeRetryRunning = true;
      const int operationId = record->operationId;
      const CurrencyTest ownerTest = _connectOwnerTestOf(record);
      std::weak_ptr<toolkit::ui::StateBase> weak = weak_from_this();
      // Holds until another operation starts. The retry is one too: if this connect is operation
      // 12, an admitted retry becomes 13 and the test fails from then on.
      const std::function<bool()> retryTest = [weak, operationId, ownerTest] {
        std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
        return page && page->mounted() && static_cast<HomePageState*>(page.get())->_operationSeq == operationId &&
               ownerTest();
      };
      HomeConnectArgs again = record->args;
      again.userInitiated = true;
      // Holds the page weakly, so a retry asked for after the page is gone answers false instead
      // of reaching a dead object.
      const FreePairFallback::Retry retry = [weak, again]() -> async::Future<bool> {
        std::shared_ptr<toolkit::ui::StateBase> page = weak.lock();
        if (!page) return async::makeReadyFuture(false);
        return static_cast<HomePageState*>(page.get())->_retryFreeConnect(again).future();
      };
      std::optional<bool> taken;
      std::exception_ptr failure;
      try {
        const async::Future<std::optional<bool>> fallback = FreePairFallback::retryOnHome(detail, retryTest, retry);
        taken = co_await fallback;
      } catch (...) {
        failure = std::current_exception();
      }
      // Cleared before the rethrow, so that a failed fallback does not block the retry of later
      // connects.
      _connectFlow._freeRetryRunning = false;
      if (failure) std::rethrow_exception(failure);
      // Tests whether there is a value, not what it is: even false means the retry ran and has
      // shown its own outcome. Empty means no retry was taken, and the first refusal is reported
      // below.
      if (taken) co_return;
    }

    if (detail.starts_with(kFreeErrorPrefix)) {
      // The stored error comes first. Without one the reason is cut from the detail:
      // "free_error:busy" gives "busy", with no message or retry delay.
      const FreeVpnError error = FreeVpnConnection::lastError().value_or(
          FreeVpnError{.reason = detail.substr(kFreeErrorPrefix.size()), .message = "", .retryAfterSeconds = {}});
      _connectFlow._connectAttemptOpen = false;
      FreeAnalytics::track("free_connect_failed", {{"placement", "home"}, {"reason", error.reason}});
      std::string text = error.reason;
      // Describing the error needs the page's context, so an unmounted page keeps the bare reason.
      if (mounted()) text = error.describe(_free._freeCapabilities, toolkit::ui::Localizations::of(context()));
      update([this, record, text] {
        _buttonPressed = false;
        connectState(ConnectState::disconnect);
        _setHomeError(text, {.origin = record->origin});
      });
      co_await _showFreeProblem(error, service);
      co_return;
    }

    _connectFlow._connectAttemptOpen = false;
    const std::string key = _connectFailureKey(result, *service);
    update([this, record, key] {
      _buttonPressed = false;
      connectState(ConnectState::disconnect);
      _setHomeError(_text(key), {.origin = record->origin});
    });
    co_return;
  }

  // ---- started, or no answer within the bound
  const bool timedOut = !answer.has_value();
  // A started call does not prove the tunnel is up, and a late one does not prove it is down, so
  // the status decides both cases.
  const async::Future<ConnectionStatus> reading = _statusKeepingUnknown(connectTest);
  const ConnectionStatus status = co_await reading;
  if (!mounted() || _operationSeq != record->operationId || !connectTest()) co_return;

  // Both conditions are needed. A call past its bound whose tunnel is connecting, connected or
  // unknown is handled below like one that started.
  if (timedOut && status == ConnectionStatus::disconnected) {
    if (connectTest()) {
      // Stops this connect's own attempt. The hook lets a revision taken by the stop count as this
      // connect's, so the test after the wait does not mistake it for someone else's.
      const async::Future<bool> stopped = record->attempt->stopOwnedNativeAttempt(_adoptIntentHookOf(record));
      try {
        (void)co_await stopped;
      } catch (...) {
        // An unconfirmed stop leaves the record of the stuck connect as it is.
      }
    }
    if (!mounted() || !connectTest()) co_return;
    // Recorded after the test, so a connect that lost the screen during the stop is not counted as
    // stuck.
    AutofixTrigger::recordStuck(std::string(backendName(record->protocol)), service->id());
    _endConnectOffWithCheckInternet(*record);
    co_return;
  }

  MyVPN::trace("connect: " + name + " started, tunnel=" + std::string(connectionStatusName(status)));
  // A status with no matching button state is shown as connecting.
  const ConnectState next = connectStateFor(status).value_or(ConnectState::connecting);
  // A final status ends the attempt here; otherwise the wait for the tunnel ends it.
  if (next == ConnectState::connect || next == ConnectState::disconnect) _connectFlow._connectAttemptOpen = false;
  update([this, next] {
    _buttonPressed = false;
    connectState(next);
    if (next == ConnectState::connect) _dropSwitchErrorIfTunnelReplaced();
  });
  _showSplitExitNotice();

  // Unknown waits as well, because an unreadable status does not show that the tunnel failed.
  if (status == ConnectionStatus::connecting || status == ConnectionStatus::unknown) {
    // Named, not temporaries of the co_await: g++ 12 destroys such temporaries twice.
    const async::Task<void> waiting = _waitForConnection(HomeWaitArgs{.isCurrent = connectTest,
                                                                      .ownerCurrent = _connectOwnerTestOf(record),
                                                                      .capturedStop = _capturedStopOf(record),
                                                                      .onOwnIntent = _adoptIntentHookOf(record),
                                                                      .onOwnOperation = _adoptOperationHookOf(record),
                                                                      .onPendingAttempt = record->args.onPendingAttempt});
    co_await waiting;
    if (connectTest()) _showSplitExitNotice();
  }
}

// _connect returns nothing and may end silently, so success is read from the controller's state.
// The active service must also be a free one: "free:x" passes, while a paid id gives false even
// after a successful connect.
async::Task<bool> HomePageState::_retryFreeConnect(HomeConnectArgs args) {
  MyVPN::trace("connect: FREE single route failed, retrying through the RU entry");
  const async::Task<void> connecting = _connect(std::move(args));
  co_await connecting;
  const bool success =
      MyVPN::state().lastConnectResult && MyVPN::state().lastConnectResult->reason == ConnectResultReason::success;
  co_return success && MyVPN::state().activeServiceId && MyVPN::state().activeServiceId->starts_with("free:");
}

// Does not test whether the connect still owns the screen; callers must do so first, or this would
// switch off the button of a newer operation.
void HomePageState::_endConnectOffWithCheckInternet(const HomeConnectRecord& record) {
  _connectFlow._connectAttemptOpen = false;
  const HomeErrorOrigin origin = record.origin;
  update([this, origin] {
    _buttonPressed = false;
    connectState(ConnectState::disconnect);
    _setHomeError(_text("connection_error_check_internet"), {.origin = origin});
  });
}

}  // namespace korvel::app
