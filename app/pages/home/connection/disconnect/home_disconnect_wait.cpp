// After a stop: polls until the tunnel is seen down, stops it again when it comes back up,
// and says so on the home screen when it never went down. Beside a running stop call, the
// early release turns the button off as soon as a scan sees the tunnel down.

#include <memory>
#include <string>

#include "app/pages/home/state/home_page_state.h"
#include "app/services/connection/hold/reconnect_hold.h"
#include "app/services/connection/my_vpn.h"
#include "lib/log/log.h"
#include "platform/toolkit/async/delay.h"

namespace korvel::app {

namespace {

// Both loops here sleep one release interval, read the status with unknown kept apart, and test
// their right to go on again after the read, because a stop, a connect or a page change may have
// happened while they waited. The wait ties itself to an operation number and an intent revision,
// and moves that revision forward only for a stop it began itself. The release loop holds no such
// numbers: two tests passed in tell it when to quit, and the callback passed in does the work once
// the tunnel is down.
constexpr int kDownPolls = 30;
constexpr const char* kTag = "home";

}  // namespace

toolkit::async::Task<void> HomePageState::_waitForDisconnection(DisconnectSource source) {
  const toolkit::async::Task<void> waited = _waitForDisconnection(source, HomeDisconnectWaitArgs{});
  co_await waited;
}

toolkit::async::Task<void> HomePageState::_waitForDisconnection(DisconnectSource source, HomeDisconnectWaitArgs args) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  const HomeErrorOrigin origin = HomeErrorOrigin::capture();
  const CurrencyTest isCurrent = args.isCurrent;
  // A caller that passes no test counts as current for the whole wait.
  const auto current = [isCurrent] { return !isCurrent || isCurrent(); };
  if (!current()) co_return;
  const int operation = _operationSeq;
  // Not const: a repeated stop begun below moves the revision, and the wait must follow its own
  // change instead of ending as outdated.
  int intent = MyVPN::state().intentRevision;
  bool stopped = args.stopped;
  const auto moved = [&] {
    return !current() || !mounted() || _operationSeq != operation || MyVPN::state().intentRevision != intent;
  };
  const auto scan = [current](bool preserveUnknown) {
    return MyVPN::status({.isCurrent = [current]() -> std::optional<bool> { return current(); },
                          .preserveUnknown = preserveUnknown});
  };

  for (int poll = 0; poll < kDownPolls; ++poll) {
    co_await toolkit::async::delay(disconnectReleasePollInterval);
    if (!current() || !mounted() || MyVPN::state().intentRevision != intent) co_return;
    const toolkit::async::Future<ConnectionStatus> read = scan(true);
    const ConnectionStatus status = co_await read;
    if (moved()) co_return;
    if (status != ConnectionStatus::unknown) {
      // A status with no matching button state leaves the button as it is.
      const ConnectState shown = connectStateFor(status).value_or(_connectState);
      update([this, shown] { connectState(shown); });
      if (status == ConnectionStatus::disconnected) {
        log::debug(kTag, "✅ [VPN] Disconnection status finalized: " + toString(status));
        co_return;
      }
      if (status == ConnectionStatus::connected) {
        // Up again: stop it once more.
        const bool releaseHolds = ReconnectHold::ownerToken.has_value() && source != DisconnectSource::switching &&
                                  !args.keepReconnectHold;
        const toolkit::async::Future<bool> again = MyVPN::_beginDisconnect(source);
        // Read before the await, so it is the revision this stop left behind; any change during
        // the await then shows up as someone else's and ends the wait.
        const int againIntent = MyVPN::state().intentRevision;
        if (args.onOwnIntent) args.onOwnIntent(againIntent);
        try {
          stopped = co_await again;
        } catch (...) {
          // A failed stop must not count as done, or an unknown status could later be taken
          // through the confirmation step below.
          stopped = false;
        }
        if (releaseHolds) ReconnectHold::releaseAll().ignore();
        if (!current() || MyVPN::state().intentRevision != againIntent) co_return;
        intent = againIntent;
      }
      continue;
    }
    // An unknown status proves nothing by itself. Only after a stop that reported success is a
    // plain scan made, and only a plain "disconnected" ends the wait; any other answer uses up
    // this poll.
    if (stopped) {
      const toolkit::async::Future<ConnectionStatus> plain = scan(false);
      const ConnectionStatus confirmed = co_await plain;
      if (moved()) co_return;
      if (confirmed == ConnectionStatus::disconnected) {
        _releaseButtonAs(ConnectState::disconnect);
        log::debug(kTag, "✅ [VPN] Disconnection status finalized after engine confirmation: " + toString(confirmed));
        co_return;
      }
    }
  }

  // Reached after 30 polls without a seen or confirmed disconnect, including when the last poll
  // found the tunnel up and stopped it again.
  if (moved()) co_return;
  MyVPN::trace("disconnect: VPN stop observation unavailable after poll");
  const std::string key =
      source == DisconnectSource::switching ? _switch._switchStopFailedKey : "disconnect_stop_unconfirmed";
  const std::string text = _text(key);
  update([this, source, origin, text] {
    if (source == DisconnectSource::switching) _switch._switchErrorTunnelDown = false;
    _setHomeError(text, {.origin = origin});
  });
}

// Has no poll limit and ends only through its tests or a seen disconnect, so both tests must be
// callable and must turn false in time. The callback runs at most once.
toolkit::async::Task<void> HomePageState::_releaseWhenTunnelDown(CurrencyTest observationCurrent,
                                                                 std::function<void()> onDown,
                                                                 CurrencyTest stopRunning) {
  const std::shared_ptr<toolkit::ui::StateBase> keepAlive = shared_from_this();
  while (true) {
    co_await toolkit::async::delay(disconnectReleasePollInterval);
    if (!stopRunning() || !observationCurrent()) co_return;
    ConnectionStatus status = ConnectionStatus::unknown;
    try {
      const toolkit::async::Future<ConnectionStatus> read = _statusKeepingUnknown(observationCurrent);
      status = co_await read;
    } catch (...) {
      // A read that throws counts as no observation; the next round sleeps first, so failures do
      // not spin.
      continue;
    }
    if (!stopRunning() || !observationCurrent()) co_return;
    if (status != ConnectionStatus::disconnected) continue;
    onDown();
    co_return;
  }
}

}  // namespace korvel::app
