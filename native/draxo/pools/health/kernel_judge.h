#pragma once

// Judges one carrier from successive kernel TCP samples of its socket: losses (retransmits,
// time-outs, back-off) while nothing moves stall it; bytes moving again, or nothing left in
// flight, clear it once the stall has not been asserted for a short hold.

#include "lib/time/clock.h"
#include "native/draxo/pools/health/tcp_sample.h"

namespace korvel::core::pools {

// Least time without progress that confirms a stall, and least time since the last
// assertion before a stall clears.
inline constexpr time::Duration kernelLossHold = std::chrono::milliseconds(300);
inline constexpr time::Duration kernelClearHold = std::chrono::milliseconds(300);

struct kernelJudge {
  bool seen = false;
  tcpSample prev;
  // The latest sample, shown in the health snapshot.
  tcpSample last;
  bool stalled = false;
  time::MonoTime lossAt{};
  time::MonoTime lastProgress{};
  bool lossPending = false;

  // Takes one sample and answers the verdict.
  bool update(const tcpSample& s, time::MonoTime now);
};

}  // namespace korvel::core::pools
