/*
 * Judges whether a connected tunnel still carries traffic and turns each verdict into a reconnect,
 * a pause or nothing. inspect() only gathers evidence and leaves the counters alone; decide()
 * spends the reconnect allowances and moves the back-off ladder, so it should be called once per
 * verdict. The generation ties the two to a session: userConnected() and sessionStarted() advance
 * it, and an inspection begun under an older one ends as unknown. networkChanged() leaves a
 * pending mark that a later dead verdict can spend.
 */
#include "app/services/quality/tunnel/tunnel_health_watchdog.h"

#include <algorithm>

#include "lib/time/system_clock.h"
#include "platform/toolkit/async/delay.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

const char* toString(TunnelHealth health) {
  switch (health) {
    case TunnelHealth::alive:
      return "alive";
    case TunnelHealth::dead:
      return "dead";
    case TunnelHealth::unknown:
      break;
  }
  return "unknown";
}

const char* toString(TunnelHealthAction action) {
  switch (action) {
    case TunnelHealthAction::reconnect:
      return "reconnect";
    case TunnelHealthAction::giveUp:
      return "give_up";
    case TunnelHealthAction::none:
      break;
  }
  return "none";
}

// Taking the executor's clock keeps these times on the same time line as the delays in inspect().
// The system clock serves calls made outside an executor.
time::MonoTime TunnelHealthWatchdog::now() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->now();
  return time::SystemClock::instance().now();
}

// Dropping _recovering makes the session that follows count as the user's, so sessionStarted()
// resets too. _lastNetworkRecoveryAt is kept: the quiet period after a network recovery outlasts a
// user connect.
void TunnelHealthWatchdog::userConnected() {
  ++_generation;
  _recovering = false;
  _fastReconnectUsed = false;
  _fastReconnects = 0;
  _clearRetry();
}

void TunnelHealthWatchdog::sessionStarted() {
  // Advanced on both paths, so an inspection of the previous tunnel goes stale even when the
  // counters are kept.
  ++_generation;
  if (_recovering) {
    // The watchdog's own reconnect brought this session: its counters go on.
    _recovering = false;
    return;
  }
  _fastReconnectUsed = false;
  _fastReconnects = 0;
  _clearRetry();
}

void TunnelHealthWatchdog::_clearRetry() {
  _nextRetryAt.reset();
  _backoffStep = 0;
  _networkChangePending = false;
}

// While one change is pending, a second is refused and the first one's reason stands. The distance
// is taken in either direction because a given time may lie before the last recovery. With the
// default 600 s, a change 599 s away is refused and one exactly 600 s away is accepted.
bool TunnelHealthWatchdog::networkChanged(std::string kind, std::optional<time::MonoTime> at) {
  if (_networkChangePending) return false;
  const time::MonoTime t = at.value_or(now());
  if (_lastNetworkRecoveryAt) {
    const time::Duration apart = t >= *_lastNetworkRecoveryAt ? t - *_lastNetworkRecoveryAt : *_lastNetworkRecoveryAt - t;
    if (apart < _config.networkChangeQuiet) return false;
  }
  _networkChangePending = true;
  _networkChangeReason = std::move(kind);
  return true;
}

std::optional<std::string> TunnelHealthWatchdog::takeNetworkChange() {
  if (!_networkChangePending) return std::nullopt;
  _networkChangePending = false;
  return _networkChangeReason;
}

// A missing callback counts as connected and not busy. inspect() asks again after each wait, since
// the session, the display or a running connect may have changed meanwhile.
bool TunnelHealthWatchdog::current(int generation) const {
  if (generation != _generation) return false;
  if (_config.connected && !_config.connected()) return false;
  if (_config.busy && _config.busy()) return false;
  return true;
}

toolkit::async::Task<TunnelHealth> TunnelHealthWatchdog::inspect(bool settle) {
  const int generation = _generation;
  // The mark holds a generation, not a flag, so a new session can be inspected while an old
  // inspection still sleeps. If generation 4 is suspended and 5 starts, the mark becomes 5, and
  // the old one's exit leaves it alone.
  if (_inspecting == generation) co_return TunnelHealth::unknown;
  _inspecting = generation;
  // Every way out, a probe's error included, clears the mark while it is still this one's.
  struct Release {
    TunnelHealthWatchdog* self;
    int generation;
    ~Release() {
      if (self->_inspecting == generation) self->_inspecting.reset();
    }
  } release{this, generation};

  if (settle) co_await toolkit::async::delay(_config.settleWait);
  const int probes = std::max(1, _config.probesPerInspection);
  for (int probe = 0; probe < probes; ++probe) {
    if (!current(generation)) co_return TunnelHealth::unknown;
    bool flowing = false;
    if (_config.trafficProbe) {
      const toolkit::async::Future<bool> probing = _config.trafficProbe();
      flowing = co_await probing;
    }
    if (!current(generation)) co_return TunnelHealth::unknown;
    if (flowing) co_return TunnelHealth::alive;
    // The wait falls only between probes. With the defaults a dead verdict takes at least 2 s of
    // settling plus one 3 s pause.
    if (probe + 1 < probes) co_await toolkit::async::delay(_config.probeWait);
  }
  if (!current(generation)) co_return TunnelHealth::unknown;
  bool hasNetwork = true;
  if (_config.deviceHasNetwork) {
    try {
      const toolkit::async::Future<bool> asking = _config.deviceHasNetwork();
      hasNetwork = co_await asking;
    } catch (...) {
      // A device network that cannot be read does not spare a dead tunnel.
      hasNetwork = true;
    }
  }
  if (!current(generation)) co_return TunnelHealth::unknown;
  co_return hasNetwork ? TunnelHealth::dead : TunnelHealth::unknown;
}

TunnelHealthAction TunnelHealthWatchdog::decide(TunnelHealth health) {
  const int fastLimit = _config.quickReconnects;
  switch (health) {
    case TunnelHealth::unknown:
      return TunnelHealthAction::none;
    case TunnelHealth::alive:
      // Once the session's limit is used up, an alive tunnel no longer renews the immediate
      // reconnect; the count itself falls only with a session or user reset.
      if (_fastReconnects < fastLimit) _fastReconnectUsed = false;
      _clearRetry();
      return TunnelHealthAction::none;
    case TunnelHealth::dead:
      break;
  }
  if (!_fastReconnectUsed && _fastReconnects < fastLimit) {
    _fastReconnectUsed = true;
    ++_fastReconnects;
    // A pending change only lends its reason here. The immediate reconnect pays for it, so
    // _lastNetworkRecoveryAt stays unset and no quiet period begins.
    _recoveryReason = _networkChangePending ? _networkChangeReason : std::string("dead");
    _networkChangePending = false;
    return TunnelHealthAction::reconnect;
  }
  const time::MonoTime at = now();
  if (_networkChangePending) {
    _networkChangePending = false;
    // This reconnect goes beyond the immediate allowance, so it starts the quiet period. The
    // ladder's step and retry time stay as they were.
    _lastNetworkRecoveryAt = at;
    _recoveryReason = _networkChangeReason;
    return TunnelHealthAction::reconnect;
  }
  if (_config.backoff.empty()) return TunnelHealthAction::giveUp;
  // The first dead verdict past the allowance only arms the timer; a reconnect needs a later
  // verdict at or after that time.
  if (!_nextRetryAt) {
    _nextRetryAt = at + _config.backoff.front();
    return TunnelHealthAction::giveUp;
  }
  if (at < *_nextRetryAt) return TunnelHealthAction::giveUp;
  const int last = static_cast<int>(_config.backoff.size()) - 1;
  // With the default ladder, the first wait is 120 s, and the reconnects that follow set waits of
  // 300, 900 and then 1800 s, where it stays. The step stops at index 3 even for a longer list,
  // and a single entry repeats itself. Each wait counts from this decision, not from the planned
  // time.
  _backoffStep = std::min(_backoffStep + 1, std::min(last, 3));
  _nextRetryAt = at + _config.backoff[static_cast<std::size_t>(_backoffStep)];
  _recoveryReason = "backoff";
  return TunnelHealthAction::reconnect;
}

}  // namespace korvel::app
