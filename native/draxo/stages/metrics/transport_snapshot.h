#pragma once

// The "transport" object of the tunnel metrics: failed flow dials by reason, and the TCP
// counters of the tunnel's userspace stack. The app reads "tcp_retransmits" from it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/json/json.h"
#include "lib/netstack/counters/counters.h"
#include "native/draxo/stages/dials/dial_failure_counters.h"

namespace korvel::core::stages {

struct TransportSnapshot {
  // Reason name to count, in reason order, only the reasons counted at least once.
  std::vector<std::pair<std::string, std::uint64_t>> DialTCP;
  std::vector<std::pair<std::string, std::uint64_t>> DialUDP;
  std::uint64_t ForwardInFlightDropped = 0;
  std::uint64_t Retransmits = 0;
  std::uint64_t RTOTimeouts = 0;
  std::uint64_t ResetsSent = 0;
  std::uint64_t ResetsReceived = 0;
  std::uint64_t EstablishedResets = 0;
  // The core samples no live endpoints: always 0.
  std::uint64_t LiveEndpoints = 0;
  std::uint64_t LiveZeroWindowEvents = 0;
  std::uint64_t LiveWantZeroWindowEvents = 0;

  // Keys "dial_tcp", "dial_udp" (objects, empty when nothing failed),
  // "tcp_forward_inflight_dropped", "tcp_retransmits", "tcp_rto_timeouts", "tcp_resets_sent",
  // "tcp_resets_received", "tcp_established_resets", "tcp_live_endpoints_sampled",
  // "tcp_live_endpoint_zero_window_events", "tcp_live_endpoint_want_zero_window_events".
  json::Json toJson() const;
  friend bool operator==(const TransportSnapshot&, const TransportSnapshot&) = default;
};

// Reads every counter once; `stack` is the tunnel's stack, or null for a tunnel without one
// (its TCP counters read 0).
TransportSnapshot transportSnapshot(const DialFailureCounters& dials, const netstack::StackCounters* stack);

}  // namespace korvel::core::stages
