#include "app/services/quality/tunnel_health_watchdog.h"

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

time::MonoTime TunnelHealthWatchdog::now() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) return executor->now();
  return time::SystemClock::instance().now();
}

bool TunnelHealthWatchdog::stillInspectable(int session) const {
  if (session != _session) return false;
  if (_config.connected && !_config.connected()) return false;
  if (_config.busy && _config.busy()) return false;
  return true;
}

toolkit::async::Task<TunnelHealth> TunnelHealthWatchdog::inspect(bool settle) {
  const int session = _session;
  if (_inspecting == session) co_return TunnelHealth::unknown;
  _inspecting = session;
  struct Release {
    TunnelHealthWatchdog* self;
    int session;
    ~Release() {
      if (self->_inspecting == session) self->_inspecting.reset();
    }
  } release{this, session};

  if (!stillInspectable(session)) co_return TunnelHealth::unknown;
  if (settle) {
    co_await toolkit::async::delay(_config.settleWait);
    if (!stillInspectable(session)) co_return TunnelHealth::unknown;
  }
  const int probes = std::max(1, _config.probesPerInspection);
  for (int probe = 0; probe < probes; ++probe) {
    if (probe > 0) {
      co_await toolkit::async::delay(_config.probeWait);
      if (!stillInspectable(session)) co_return TunnelHealth::unknown;
    }
    bool flowing = false;
    if (_config.trafficProbe) {
      try {
        const toolkit::async::Future<bool> probing = _config.trafficProbe();
        flowing = co_await probing;
      } catch (...) {
        flowing = false;
      }
    }
    if (!stillInspectable(session)) co_return TunnelHealth::unknown;
    if (flowing) co_return TunnelHealth::alive;
  }
  bool hasNetwork = true;
  if (_config.deviceHasNetwork) {
    try {
      const toolkit::async::Future<bool> asking = _config.deviceHasNetwork();
      hasNetwork = co_await asking;
    } catch (...) {
      hasNetwork = true;
    }
  }
  if (!stillInspectable(session)) co_return TunnelHealth::unknown;
  co_return hasNetwork ? TunnelHealth::dead : TunnelHealth::unknown;
}

TunnelHealthAction TunnelHealthWatchdog::decide(TunnelHealth health) {
  if (health == TunnelHealth::unknown) return TunnelHealthAction::none;
  if (health == TunnelHealth::alive) {
    _nextRetryAt.reset();
    if (_quickReconnects < _config.quickReconnects) _failed = false;
    return TunnelHealthAction::none;
  }
  if (!_failed && _quickReconnects < _config.quickReconnects) {
    _failed = true;
    ++_quickReconnects;
    _trigger = _pendingNetworkChange.value_or(_config.deadTrigger);
    if (_pendingNetworkChange) _lastNetworkChangeReconnect = now();
    _pendingNetworkChange.reset();
    return TunnelHealthAction::reconnect;
  }
  const time::MonoTime at = now();
  if (_pendingNetworkChange) {
    const bool quiet =
        !_lastNetworkChangeReconnect || at - *_lastNetworkChangeReconnect >= _config.networkChangeQuiet;
    std::string trigger = *_pendingNetworkChange;
    _pendingNetworkChange.reset();
    if (quiet) {
      _trigger = std::move(trigger);
      _lastNetworkChangeReconnect = at;
      return TunnelHealthAction::reconnect;
    }
  }
  if (_config.backoff.empty()) return TunnelHealthAction::giveUp;
  if (!_nextRetryAt) {
    _nextRetryAt = at + _config.backoff.front();
    return TunnelHealthAction::giveUp;
  }
  if (at < *_nextRetryAt) return TunnelHealthAction::giveUp;
  _backoffStep = std::min<int>(_backoffStep + 1, static_cast<int>(_config.backoff.size()) - 1);
  _nextRetryAt = at + _config.backoff[static_cast<std::size_t>(_backoffStep)];
  _trigger = "backoff";
  return TunnelHealthAction::reconnect;
}

}  // namespace korvel::app
