#pragma once

#include <cstdint>
#include <string>

#include "lib/json/json.h"

namespace korvel::core::draxo2 {

// One carrier in the session statistics.
struct CarrierStats {
  std::uint32_t id = 0;
  std::string name;
  std::string state;  // "healthy", "suspect", "stalled" or "dead"
  std::int64_t srtt_ms = 0;
  std::int64_t min_rtt_ms = 0;
  std::int64_t rttvar_ms = 0;
  std::int64_t cwnd = 0;
  std::int64_t inflight = 0;
  std::int64_t queued = 0;
  std::int64_t rate_kbps = 0;
  std::uint64_t sent = 0;
  std::uint64_t received = 0;
  std::uint64_t timeouts = 0;
  std::uint64_t stalls = 0;
  std::int64_t stalled_ms = 0;
  std::int64_t stalled_for_ms = 0;
  std::uint64_t expired_dgrams = 0;
  std::uint64_t writer_drops = 0;
  std::int64_t age_s = 0;
  bool draining = false;  // left out of the JSON when false
  std::string role;       // "standby", "standby-active"; left out when empty

  friend bool operator==(const CarrierStats&, const CarrierStats&) = default;
};

// The JSON object, keys in the order above.
json::Json toJson(const CarrierStats& st);

}  // namespace korvel::core::draxo2
