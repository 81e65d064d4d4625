#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/time/clock.h"

namespace korvel::core::draxo {

// How a session is doing right now, as the carrier pools judge it: is it answering, is it
// stalled. A copy taken under the session's lock; durations are 0 when the instant they
// count from was never set.
struct SessionHealth {
  // Flows in the table, terminal ones not yet removed included.
  std::size_t Flows = 0;
  // How long the outstanding ping has waited: since it was written, or since it was
  // queued while the writer has not reached it yet. 0 with no ping outstanding.
  time::Duration PingWait{};
  // When the last matching Pong arrived; zero when none has.
  time::WallTime LastPong{};
  // The round trip of the last answered ping, and the smoothed figure over all of them.
  time::Duration RTT{};
  time::Duration SmoothedRTT{};
  // Since the last frame of any type was read (since creation before the first).
  time::Duration RXIdle{};
  // Frames read after the limits exchange; 0 tells a session that never heard the node
  // since it was established from one that did (RXIdle alone cannot).
  std::uint64_t FramesReceived = 0;
  // How long the carrier write in progress has been going; 0 when none is.
  time::Duration WriteStall{};
  // Explicit probes started, and matching pongs received.
  std::uint64_t Probes = 0;
  std::uint64_t Pongs = 0;

  bool operator==(const SessionHealth&) const = default;
};

}  // namespace korvel::core::draxo
