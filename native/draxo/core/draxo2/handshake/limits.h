#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

// The largest max_flows of a hello; a wish above it travels as a "flows-N" feature.
inline constexpr std::int64_t legacyMaxFlows = 4096;
// The largest max_flows that settings may grant.
inline constexpr std::int64_t maxWireFlows = 8192;

// What a session runs with: offered in every hello from the client's configuration, and
// taken from the first carrier's settings once the node has chosen.
struct Limits {
  std::vector<std::string> Features;
  std::int64_t MaxChunk = 0;
  std::int64_t MaxDatagram = 0;
  std::int64_t StreamWindow = 0;
  std::int64_t ConnectionWindow = 0;
  std::int64_t MaxFlows = 0;
  time::Duration UDPIdle{};
  time::Duration IdleProbe{};
  std::uint32_t RoutingRevision = 0;

  // True when Features holds `name`, compared byte for byte.
  bool has(std::string_view name) const;

  friend bool operator==(const Limits&, const Limits&) = default;
};

}  // namespace korvel::core::draxo2
