#pragma once

// The kernel's TCP statistics of a carrier socket at one moment, as the stall judge reads
// them: retransmissions, time-out episodes and back-off (losses), bytes in flight, and the
// received and acknowledged byte counts (progress).

#include "lib/runtime/conn.h"
#include "lib/runtime/socket_control.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

namespace korvel::core::ports {

// One sample; the field names are the ones the pool's stall judge reads.
struct carrierTcpSample {
  std::uint32_t backoff = 0;       // retransmission time-out back-off now
  std::uint64_t retrans = 0;       // bytes retransmitted
  std::uint64_t rtoEpisodes = 0;   // retransmission time-out episodes (0 where the kernel has no count)
  std::uint64_t inflight = 0;      // bytes sent and not yet acknowledged
  std::uint64_t rxBytes = 0;       // bytes received
  std::uint64_t ackedBytes = 0;    // bytes acknowledged by the peer
  std::uint32_t rttMS = 0;         // smoothed round-trip time, whole milliseconds
  std::uint32_t rtoMS = 0;         // retransmission time-out, whole milliseconds
  bool operator==(const carrierTcpSample&) const = default;
};

// The sample in the socket's statistics; nothing when they lack the sent byte counts.
std::optional<carrierTcpSample> tcpSampleOf(const runtime::TcpInfo& info);
// The sample in a kernel TCP_INFO record of the length the kernel returned; nothing when
// the record stops short of the byte counters.
std::optional<carrierTcpSample> tcpSampleFromKernelRecord(std::span<const std::byte> record);

// Reads the sample of a connection's socket while the connection keeps it open; (zeros,
// false) when the connection has no socket of its own, is closed, or the query fails.
std::pair<carrierTcpSample, bool> readTCPSample(runtime::Conn& conn);

}  // namespace korvel::core::ports
