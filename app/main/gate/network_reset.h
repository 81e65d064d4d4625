#pragma once

// The network reset of the start-up recovery screen: every stop the runner may need to end a
// tunnel or a firewall hold that an earlier run left behind, run side by side, each bounded,
// and which of them did not confirm.
//
//   NetworkResetReport report = co_await resetRunnerNetwork(runnerNetworkStops(messenger), 6s);
//   report.unconfirmed;   // the names of the stops that failed, timed out or answered false
//
// The stops (runnerNetworkStops): each engine's own stop on "com.korvelvpn.vpn", one per
// distinct stop method the app's engine drivers use (the Xray family's general
// "disconnect" among them); Draxo: the controller's owned stop of its own Draxo tunnel, then
// the runner's answer that no Draxo operation runs (or the stop of one the runner made);
// the reconnect hold, released whatever its token. Each stop is written to the log as it
// ends ("[STARTUP] network reset: <name> stopped" or "... did not confirm its stop: <why>").

#include <functional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/channels/binary_messenger.h"

namespace korvel::app {

// What a user is told a stop is: an engine's product name, or a translation key (the
// firewall hold).
struct ResetStopName {
  std::string name;
  bool translated = false;
  bool operator==(const ResetStopName&) const = default;
};

// One stop of the reset: its name and the call, which answers true when the stop was
// confirmed.
struct RunnerStop {
  ResetStopName name;
  std::function<toolkit::async::Future<bool>()> stop;
};

struct NetworkResetReport {
  // The stops that did not confirm, in the order of the stops.
  std::vector<ResetStopName> unconfirmed;
  bool allConfirmed() const { return unconfirmed.empty(); }
};

// The name of the hold's stop, as a translation key.
inline constexpr const char* kResetHoldNameKey = "startup_reset_firewall_hold";

// Every stop the runner may need, on `messenger`; the Draxo one goes through the controller
// (MyVPN) when it runs a Draxo tunnel of its own.
std::vector<RunnerStop> runnerNetworkStops(toolkit::channels::BinaryMessenger& messenger);

// Runs every stop at once, each bounded by `bound` on the current executor's clock; never
// fails. A stop that throws, fails, answers false or runs out of time is unconfirmed.
toolkit::async::Future<NetworkResetReport> resetRunnerNetwork(std::vector<RunnerStop> stops, time::Duration bound);

}  // namespace korvel::app
