#pragma once

// TunnelNetworkCheck: one check of the live tunnel after a network change or a wake, and the
// tunnel core's network nudge statistics around it. The core keeps no nudge statistics on
// this platform, so a check holds its trigger, the time asleep and when it began, and its
// report is one debug line (tag "tunnel_network_check").
//
//   std::shared_ptr<TunnelNetworkCheck> check = co_await TunnelNetworkCheck::begin(event);
//   check->noteStatus(connected);                        // the live status seen meanwhile
//   check->finish("none", "wireguard", "unknown", "connecting");   // once; later calls do nothing

#include <memory>
#include <optional>
#include <string>

#include "app/services/network_events/network_wake_watch.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class TunnelNetworkCheck {
 public:
  // Reports the check a run before ended without reporting (none on this platform).
  static toolkit::async::Future<void> reportWhileClosed() { return toolkit::async::makeReadyFuture(); }
  // Reads and remembers the engine's nudge statistics (none on this platform).
  static toolkit::async::Future<void> noteEvent() { return toolkit::async::makeReadyFuture(); }
  // A new check for the event, begun now.
  static toolkit::async::Future<std::shared_ptr<TunnelNetworkCheck>> begin(const NetworkWakeEvent& event);

  TunnelNetworkCheck(std::string trigger, time::Duration asleep, time::WallTime startedAt);

  // The live tunnel was seen connected (or not) while the check was pending.
  void noteStatus(bool connected);
  // Reports the check once: the action taken ("none", "reconnect", "give_up"), the protocol's
  // backend name, the health ("alive", "dead", "unknown") and why it was skipped, if it was.
  void finish(const std::string& action, const std::string& protocol, const std::string& result,
              const std::optional<std::string>& skipped = std::nullopt);

  const std::string& trigger() const { return _trigger; }
  bool finished() const { return _finished; }
  const std::optional<std::string>& skipped() const { return _skipped; }
  const std::string& result() const { return _result; }
  int statusChanges() const { return _statusChanges; }

 private:
  std::string _trigger;
  time::Duration _asleep{};
  time::WallTime _startedAt{};
  std::optional<bool> _lastConnected;
  int _statusChanges = 0;
  bool _finished = false;
  std::string _result;
  std::optional<std::string> _skipped;
};

}  // namespace korvel::app
