#pragma once

#include "lib/time/clock.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace korvel::core::tunnel {

// The tunnel's fixed sizes and bounds. The defaults are the production values; tests
// shrink the memory limits or the waits.
struct TunnelSettings {
  // The stack's memory accounting (buffered payload, queued segments, reassembly): the
  // total of all flows and the share of one flow. A TCP flow at its share advertises a
  // closed window instead of buffering more; only an exhausted total refuses new flows.
  std::uint64_t stackMemoryTotal = 256ull << 20;
  std::uint64_t stackMemoryPerFlow = 4ull << 20;
  // Room the total must still have for a new flow to be admitted.
  std::uint64_t flowAdmissionRoom = 64ull << 10;

  // The adapter budget and the reserve the packet queues take from it.
  std::uint64_t adapterBudgetLimit = 268435456;
  std::uint64_t adapterFixedReserve = 8388608;

  std::size_t linkQueueDepth = 4096;
  std::size_t mtu = 1500;
  std::size_t packetBatchLimit = 32;

  std::size_t maxConcurrentFlows = 2048;
  // TCP flows one source (address and port range, see OpenShares) may be opening at once:
  // dialling, or waiting for its handshake to complete. 0: no share.
  std::size_t openSharePerSource = 256;
  // The bound callers of reserveResourceWithin give a slot wait; new TCP and UDP flows
  // never wait for a slot.
  time::Duration slotWait = std::chrono::seconds(5);
  time::Duration flowDialTimeout = std::chrono::seconds(20);
  // When one direction of a TCP flow ends but the receiving side cannot be half-closed,
  // the other direction goes on until it has been silent this long, then the flow closes.
  time::Duration halfCloseDrain = std::chrono::seconds(30);
  // UDP relays: a direction silent this long ends the flow; a write may take this long.
  time::Duration datagramIdle = std::chrono::seconds(60);
  time::Duration datagramWrite = std::chrono::seconds(10);
  // A DNS flow (UDP to port 53) whose queries are all answered ends after this long
  // without a further query.
  time::Duration dnsAnsweredLinger = std::chrono::seconds(1);
};

// The largest receive (and send) buffer of one TCP connection: 1 MiB, or less when the
// per-flow memory share could not hold both buffers with room to spare (a third of the
// share each), so that a flow's window closes within its share.
inline std::size_t flowBufferLimit(const TunnelSettings& s) {
  constexpr std::size_t kMaxBuffer = 1048576;
  constexpr std::size_t kMinBuffer = 4096;
  if (s.stackMemoryPerFlow == 0) return kMaxBuffer;
  const auto third = static_cast<std::size_t>(s.stackMemoryPerFlow / 3);
  return std::clamp(third, kMinBuffer, kMaxBuffer);
}

}  // namespace korvel::core::tunnel
