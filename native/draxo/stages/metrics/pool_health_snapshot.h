#pragma once

// The "pool" object of the tunnel metrics: the protocol-1 pool's health, filled by the pool
// and taken at the time of the metrics request.

#include <cstdint>
#include <vector>

#include "lib/json/json.h"

namespace korvel::core::stages {

struct PoolCarrierHealth {
  std::int64_t slot = 0;
  bool stalled = false;
  std::uint64_t stalls = 0;
  std::int64_t stallMs = 0;
  std::int64_t stallMaxMs = 0;
  std::int64_t rttMs = 0;
  std::int64_t srttMs = 0;
  std::int64_t pingWaitMs = 0;
  // The carrier socket's kernel TCP figures.
  std::uint64_t kernelRetrans = 0;
  std::uint64_t kernelRTOEpisodes = 0;
  std::uint64_t kernelBackoff = 0;
  std::uint64_t kernelInflight = 0;
  std::int64_t kernelRTTMs = 0;
  std::int64_t kernelRTOMs = 0;

  // "slot", "stalled", "stalls", "stall_ms", "stall_max_ms", "rtt_ms", "srtt_ms",
  // "ping_wait_ms", "kernel_retrans", "kernel_rto_episodes", "kernel_backoff",
  // "kernel_inflight", "kernel_rtt_ms", "kernel_rto_ms".
  json::Json toJson() const;
};

struct PoolHealthSnapshot {
  std::uint64_t stallCount = 0;
  std::int64_t stallTotalMs = 0;
  std::int64_t stallMaxMs = 0;
  std::uint64_t rehomedFlows = 0;
  std::uint64_t hedgedDNS = 0;
  std::uint64_t hedgeWins = 0;
  std::vector<PoolCarrierHealth> carriers;

  // "stall_count", "stall_total_ms", "stall_max_ms", "rehomed_flows", "hedged_dns",
  // "hedge_wins", "carriers".
  json::Json toJson() const;
};

}  // namespace korvel::core::stages
