#pragma once

// TunnelHealthWatchdog: the home page's judge of a connected tunnel's health, one per page.
// It inspects the tunnel (a settle wait, then up to a few traffic probes a few seconds apart)
// and decides what a verdict calls for: nothing, a silent reconnect, or giving up for a while.
// Quick reconnects are counted per user session and limited; past the limit, or when the
// tunnel a recovery brought back is dead again, the watchdog gives up and retries later on a
// growing back-off (120 s, 300 s, 900 s, 1800 s).
//
//   TunnelHealthWatchdog watchdog({.trafficProbe = probe, .deviceHasNetwork = hasNetwork,
//                                  .connected = shownConnected, .busy = connectRunning});
//   TunnelHealth health = co_await watchdog.inspect();
//   switch (watchdog.decide(health)) { ... }
//
// Every tunnel session that comes up starts a new session number; a session the user
// started clears the failure record, and one that comes up while a silent recovery runs
// keeps it (so the recovery's own reconnects count). Runs on the app's event loop; its waits
// and its clock are the current executor's.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class TunnelHealth { alive, dead, unknown };
enum class TunnelHealthAction { none, reconnect, giveUp };

// "alive", "dead", "unknown"; "none", "reconnect", "give_up".
const char* toString(TunnelHealth health);
const char* toString(TunnelHealthAction action);

struct TunnelHealthWatchdogConfig {
  // True when the tunnel carried traffic.
  std::function<toolkit::async::Future<bool>()> trafficProbe;
  // False when the device's own network is down (the tunnel is spared); a failure counts as true.
  std::function<toolkit::async::Future<bool>()> deviceHasNetwork;
  // The tunnel is shown connected.
  std::function<bool()> connected;
  // A connect or a configuration apply runs: an inspection stops.
  std::function<bool()> busy;
  int probesPerInspection = 2;
  time::Duration probeWait = std::chrono::seconds(3);
  time::Duration settleWait = std::chrono::seconds(2);
  int quickReconnects = 6;
  std::vector<time::Duration> backoff = {std::chrono::seconds(120), std::chrono::seconds(300),
                                         std::chrono::seconds(900), std::chrono::seconds(1800)};
  time::Duration networkChangeQuiet = std::chrono::seconds(600);
  std::string deadTrigger = "dead";
};

class TunnelHealthWatchdog {
 public:
  TunnelHealthWatchdog() = default;
  explicit TunnelHealthWatchdog(TunnelHealthWatchdogConfig config) : _config(std::move(config)) {}

  int session() const { return _session; }
  bool failed() const { return _failed; }
  int quickReconnects() const { return _quickReconnects; }
  bool recovering() const { return _recovering; }
  // The trigger of the last decision that reconnected ("dead", "network_change", "backoff").
  const std::string& trigger() const { return _trigger; }
  // When a give-up may next reconnect; none before the first give-up.
  std::optional<time::MonoTime> nextRetryAt() const { return _nextRetryAt; }

  // A tunnel the user connected: a new session with a clean record.
  void userConnected() {
    ++_session;
    _recovering = false;
    clearRecord();
  }
  // A tunnel came up: a new session; the record is cleared unless a recovery brought it.
  void sessionStarted() {
    ++_session;
    if (_recovering) {
      _recovering = false;
    } else {
      clearRecord();
    }
  }
  void beginRecovery() { _recovering = true; }

  // Alive, dead or unknown (see the header comment); unknown at once while another
  // inspection of the same session runs.
  toolkit::async::Task<TunnelHealth> inspect(bool settle = true);
  TunnelHealthAction decide(TunnelHealth health);
  // A network change or a wake ("network_change", "wake") asks for a check of the tunnel:
  // taken (true, the check pending with that reason) unless one is pending already or the
  // last one was taken less than the configured quiet time (networkChangeQuiet) ago on `now`.
  // The next dead verdict past the quick limit then reconnects once with the reason as its
  // trigger, unless a network-change reconnect happened within the quiet time.
  bool networkChanged(std::string reason, time::MonoTime now) {
    if (_pendingNetworkChange) return false;
    if (_lastNetworkChange && now - *_lastNetworkChange < _config.networkChangeQuiet) return false;
    _pendingNetworkChange = std::move(reason);
    _lastNetworkChange = now;
    return true;
  }
  // The pending network change, handed to the decision that takes it.
  std::optional<std::string> takeNetworkChange() { return std::exchange(_pendingNetworkChange, std::nullopt); }

 private:
  void clearRecord() {
    _failed = false;
    _quickReconnects = 0;
    _backoffStep = 0;
    _nextRetryAt.reset();
  }
  bool stillInspectable(int session) const;
  static time::MonoTime now();

  TunnelHealthWatchdogConfig _config;
  int _session = 0;
  bool _failed = false;
  int _quickReconnects = 0;
  int _backoffStep = 0;
  std::optional<time::MonoTime> _nextRetryAt;
  std::optional<std::string> _pendingNetworkChange;
  std::optional<time::MonoTime> _lastNetworkChangeReconnect;
  std::string _trigger;
  bool _recovering = false;
  std::optional<int> _inspecting;
  std::optional<time::MonoTime> _lastNetworkChange;
};

}  // namespace korvel::app
