#pragma once

// The delivery rate of all classified flows of a hybrid pool together, measured in epochs
// of at least half a second, with the best rate held for a while against slower epochs. A
// path whose held peak stays below 3 MiB/s counts as slow: small groups of bulk flows then
// stay on protocol 2, where protocol 1's extra carriers would not pay off.

#include "lib/time/clock.h"

#include <chrono>
#include <cstdint>
#include <mutex>

namespace korvel::core::pools {

// Least length of a measuring epoch.
inline constexpr time::Duration pathEpoch = std::chrono::milliseconds(500);
// A higher peak is held this long against lower epochs.
inline constexpr time::Duration pathPeakHold = std::chrono::seconds(10);
// Below this held peak (bytes per second) the path counts as slow.
inline constexpr double pathFastRate = 3145728;

class pathRate {
 public:
  // Counts `bytes` delivered at `now`; closes the epoch once it has lasted pathEpoch.
  void add(std::uint64_t bytes, time::MonoTime now);
  // False until a first epoch has closed; then whether the held peak is below pathFastRate.
  bool slow(time::MonoTime now);
  // The held peak in bytes per second (0 until the first epoch closed).
  double heldPeak();

 private:
  std::mutex mu;
  time::MonoTime epoch{};   // zero until the first bytes
  time::MonoTime peakAt{};  // zero: no peak yet
  std::uint64_t bytes = 0;
  double peak = 0;
};

}  // namespace korvel::core::pools
