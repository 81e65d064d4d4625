#pragma once

// NopayPhase: the client's phase of its test drive, in order:
//   none        no test drive known
//   started     granted by the server; the route is being picked, nothing connected yet
//   connecting  a connect profile was issued for a route, not yet confirmed
//   active      the route is confirmed and the test drive's time runs
//   paused      the server holds the time (a sign-in or checkout pause)
//   ended       over, by the server or locally

#include <string_view>

namespace korvel::app {

enum class NopayPhase { none, started, connecting, active, paused, ended };

// "none", "started", ...
std::string_view nameOf(NopayPhase phase);

}  // namespace korvel::app
