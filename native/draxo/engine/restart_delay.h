#pragma once

// How long supervision waits after the n-th failed restart in a row: 1, 2, 4, 8, 16, 32
// seconds, then 60 seconds for every later failure.

#include <algorithm>
#include <chrono>

#include "lib/time/clock.h"

namespace korvel::core::engine {

inline constexpr time::Duration kSuperviseEvery = std::chrono::seconds(1);
// A tunnel without carriers this long is restarted; a tunnel with carriers this long after
// its start resets the failure count; the pool line comes at most this often.
inline constexpr time::Duration kStallWindow = std::chrono::seconds(60);
inline constexpr time::Duration kMaxRestartDelay = std::chrono::seconds(60);

inline time::Duration restartDelay(int attempt) {
  const int n = std::clamp(attempt, 1, 7);
  const time::Duration delay = std::chrono::seconds(1LL << (n - 1));
  return std::min(delay, kMaxRestartDelay);
}

}  // namespace korvel::core::engine
