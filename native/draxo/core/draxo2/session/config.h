#pragma once

#include <functional>
#include <string>

#include "lib/time/clock.h"
#include "native/draxo/core/draxo2/control/session_info.h"

namespace korvel::core::draxo2 {

// The session's log sink: one finished line (it begins "draxo2: "). Formatting happens
// before the call, and only when a sink is set.
using logFunc = std::function<void(const std::string& line)>;

// How a session runs. A zero field means its default; the session fills the defaults in
// when it is created (newSession), so a Config read back from a session is complete.
struct Config {
  // Size the receive budget from the measured bandwidth-delay product.
  bool ReceiveBDP = false;
  // What the client tells the node about the session when it starts.
  SessionInfo Session;
  // Send small datagrams and early small chunks twice, over different carriers.
  bool Duplicate = false;
  // Hedge control-stream chunks.
  bool HedgeControl = false;
  // Spread bulk streams over the carriers instead of giving each a home carrier.
  bool StripeBulk = false;
  // Never spill a stream to another carrier.
  bool NoSpill = false;
  // Skip the reorder budget.
  bool NoReorderBudget = false;
  // Send no extra copies of acknowledgements.
  bool NoAckCopies = false;
  // Switch pacing off.
  bool NoPacing = false;
  // Carrier probe interval and health horizon; 100 ms when zero.
  time::Duration ProbeInterval{};
  // A stream whose end was sent and not acknowledged may be retired after this long; 30 s.
  time::Duration FinTimeout{};
  // A half-closed stream may be retired after this long idle; 60 s.
  time::Duration HalfClosedIdle{};
  // Least idle time of a closing stream or a datagram association before eviction at the
  // flow limit; 10 s.
  time::Duration EvictIdle{};
  // Least idle time of a fully open stream before eviction at the flow limit; 600 s.
  time::Duration EvictOpenIdle{};
  // The log sink; empty: no log lines.
  logFunc Logf;
};

}  // namespace korvel::core::draxo2
