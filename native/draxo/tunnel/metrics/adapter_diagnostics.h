#pragma once

#include <atomic>
#include <cstdint>

namespace korvel::core::tunnel {

// The tunnel's diagnostic counters, in the order the diagnostics snapshot reports them.
// The packet path counts packetWriteFailed and outputOversizeDropped, the forwarders
// memoryRefused (new flows refused while the stack's memory total was exhausted); the slot
// counters live with the slots (FlowSlots). The others belong to the DNS, datagram and
// ICMP paths that count them.
struct AdapterDiagnostics {
  std::atomic<std::uint64_t> dnsCapacityRefused{0};
  std::atomic<std::uint64_t> dnsTimedOut{0};
  std::atomic<std::uint64_t> dnsDialFailed{0};
  std::atomic<std::uint64_t> dnsHedged{0};
  std::atomic<std::uint64_t> dnsHedgeWon{0};
  std::atomic<std::uint64_t> datagramOwned{0};
  std::atomic<std::uint64_t> datagramLimit{0};
  std::atomic<std::uint64_t> tcpOwned{0};
  std::atomic<std::uint64_t> tcpPendingDial{0};
  std::atomic<std::uint64_t> udpOwned{0};
  std::atomic<std::uint64_t> udpPendingDial{0};
  std::atomic<std::uint64_t> icmpPendingDial{0};
  std::atomic<std::uint64_t> udpStagingDropped{0};
  std::atomic<std::uint64_t> udpIngressWriteFailed{0};
  std::atomic<std::uint64_t> udpEgressWriteFailed{0};
  std::atomic<std::uint64_t> udpCanceled{0};
  std::atomic<std::uint64_t> packetWriteFailed{0};
  std::atomic<std::uint64_t> outputOversizeDropped{0};
  std::atomic<std::uint64_t> memoryRefused{0};
};

}  // namespace korvel::core::tunnel
