#pragma once

#include "lib/time/clock.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

namespace korvel::testing::netns {

// The rhythm of the harness's pump threads: they take up to kPumpBatch packets from a
// session at a time and, when it is empty, wait for more at most kPumpMaxWait (so that a
// stop is seen), less when a packet the faults hold back falls due before that.
inline constexpr std::size_t kPumpBatch = 64;
inline constexpr std::chrono::milliseconds kPumpMaxWait{100};

inline std::chrono::milliseconds pumpWait(std::optional<time::MonoTime> nextDue, time::MonoTime now) {
  if (!nextDue) return kPumpMaxWait;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*nextDue - now);
  return std::clamp(left + std::chrono::milliseconds(1), std::chrono::milliseconds(0), kPumpMaxWait);
}

}  // namespace korvel::testing::netns
