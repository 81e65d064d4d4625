#pragma once

// TunnelHealthWatchdog: the home page's judge of a connected tunnel's health, one per page.
// It inspects the tunnel (a 2 s settle wait, then up to 2 traffic probes 3 s apart, and the
// device's own network when neither saw traffic) and decides what a verdict calls for:
// nothing, a reconnect, or giving up for a while. One immediate reconnect is allowed until the
// tunnel is seen alive again, at most 6 per session; past that the watchdog gives up for
// 120 s, then reconnects on a back-off ladder (300 s, 900 s, then 1800 s apart). An accepted
// network change or wake buys one more reconnect at any point; when it is spent that way,
// further changes are refused for 600 s.
//
//   TunnelHealthWatchdog watchdog({.trafficProbe = probe, .deviceHasNetwork = hasNetwork,
//                                  .connected = shownConnected, .busy = connectRunning});
//   TunnelHealth health = co_await watchdog.inspect();
//   switch (watchdog.decide(health)) { ... }
//
// Every tunnel session that comes up advances the generation; a session the user started
// clears the record, and one that comes up while the watchdog's own recovery runs keeps it
// (so the recovery's reconnects count). Runs on the app's event loop; its waits and its
// clock are the current executor's.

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
  // False when the device's own network is down (the tunnel is spared); a failure or a
  // missing probe counts as true.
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
};

class TunnelHealthWatchdog {
 public:
  TunnelHealthWatchdog() = default;
  explicit TunnelHealthWatchdog(TunnelHealthWatchdogConfig config) : _config(std::move(config)) {}

  // Advanced by every session start and user connect; an inspection belongs to its generation.
  int generation() const { return _generation; }
  int session() const { return _generation; }
  // An immediate reconnect was made and the tunnel has not been seen alive since.
  bool fastReconnectUsed() const { return _fastReconnectUsed; }
  bool failed() const { return _fastReconnectUsed; }
  // Immediate reconnects made in this session.
  int fastReconnects() const { return _fastReconnects; }
  int quickReconnects() const { return _fastReconnects; }
  bool recovering() const { return _recovering; }
  // Why the last reconnect was decided: "dead", "network_change", "wake" or "backoff".
  const std::string& recoveryReason() const { return _recoveryReason; }
  const std::string& trigger() const { return _recoveryReason; }
  // When the next back-off reconnect may happen; none before the first give-up.
  std::optional<time::MonoTime> nextRetryAt() const { return _nextRetryAt; }
  int backoffStep() const { return _backoffStep; }
  bool networkChangePending() const { return _networkChangePending; }
  const std::string& networkChangeReason() const { return _networkChangeReason; }
  std::optional<time::MonoTime> lastNetworkRecoveryAt() const { return _lastNetworkRecoveryAt; }

  // The user (or the trouble-shooter for the user) started a connect: everything resets.
  void userConnected();
  // A tunnel session began: the counters reset unless it completes the watchdog's own recovery.
  void sessionStarted();
  // The owner starts carrying out a reconnect the watchdog decided.
  bool beginRecovery() {
    _recovering = true;
    return true;
  }

  // Alive, dead or unknown; unknown at once while an inspection of this generation runs.
  // An error of the traffic probe ends the inspection and reaches the caller.
  toolkit::async::Task<TunnelHealth> inspect(bool settle = true);
  TunnelHealthAction decide(TunnelHealth health);
  // A network change or a wake ("network_change", "wake"): accepted (true, now pending) unless
  // one is pending already or a network change led to a reconnect past the immediate one less
  // than 600 s from now. `now` is the watchdog's own clock when not given.
  bool networkChanged(std::string kind, std::optional<time::MonoTime> now = std::nullopt);
  // The pending network change, cleared (the owner looked at it without a reconnect).
  std::optional<std::string> takeNetworkChange();
  // Forgets the back-off: the next retry time, the ladder position and a pending change.
  void _clearRetry();

 private:
  bool current(int generation) const;
  static time::MonoTime now();

  TunnelHealthWatchdogConfig _config;
  int _generation = 0;
  std::optional<int> _inspecting;
  bool _networkChangePending = false;
  std::string _networkChangeReason = "network_change";
  std::optional<time::MonoTime> _lastNetworkRecoveryAt;
  std::optional<time::MonoTime> _nextRetryAt;
  int _backoffStep = 0;
  std::string _recoveryReason = "dead";
  bool _fastReconnectUsed = false;
  int _fastReconnects = 0;
  bool _recovering = false;
};

}  // namespace korvel::app
