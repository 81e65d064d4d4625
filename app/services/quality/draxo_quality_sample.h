#pragma once

// DraxoQualitySample: one reading of the Draxo tunnel core's quality report, as far as the
// home page judges a tunnel by it: whether the core calls the tunnel live, its carriers,
// its last error, round-trip samples, the longest stall running now, the wire byte totals and
// the identity of the running tunnel instance.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::app {

struct DraxoQualitySample {
  time::WallTime at{};
  bool live = false;
  std::optional<std::string> tunnelGeneration;
  std::int64_t carriers = 0;
  std::optional<std::string> lastErrorCode;
  std::vector<std::int64_t> rttMs;
  std::int64_t longestStallMs = 0;
  std::int64_t rxBytes = 0;
  std::int64_t txBytes = 0;

  // The core restarted the tunnel between `earlier` and this sample: both name a tunnel
  // instance and the names differ.
  bool restartedSince(const DraxoQualitySample& earlier) const {
    return tunnelGeneration && earlier.tunnelGeneration && *tunnelGeneration != *earlier.tunnelGeneration;
  }
};

}  // namespace korvel::app
