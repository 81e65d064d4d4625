#pragma once

// The connection report a help request to the assistant carries: a connection check with
// live probes over the tunnel as it stands, turned into the support report without its exit
// and API lines. The whole check is bounded by 25 s; a failure or the time-out writes a debug
// line and answers an empty report.
//
//   std::string report = co_await zelHelpReport();   // "verdict: ...\nsteps: ..." or ""

#include <string>

#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kZelHelpCheckBound = std::chrono::seconds(25);

toolkit::async::Task<std::string> zelHelpReport();

}  // namespace korvel::app
