#pragma once

// The "tcp_policy" object of the tunnel metrics. The core keeps no per-flow TCP memory
// accounting (flows use the stack's configured buffers), so the policy is off and its
// counters read 0; the object keeps every key for the readers of the metrics.

#include <cstdint>

#include "lib/json/json.h"

namespace korvel::core::stages {

struct TcpPolicySnapshot {
  // The tunnel's fixed reserve for its packet queues, in bytes.
  std::uint64_t configuredOutputFixed = 0;

  // "enabled" false, sixteen counters at 0 ("growth_used" ... "output_queue_rejected"),
  // then "configured_output_fixed".
  json::Json toJson() const;
};

TcpPolicySnapshot tcpPolicySnapshot(std::uint64_t fixedReserve);

}  // namespace korvel::core::stages
