#pragma once

// The slow-path meter of one hybrid pool: the rate at which the pool's flows are delivered
// data, measured in epochs of at least 1 s. The path turns slow when the best of the last 5
// busy epochs stayed below 2 MiB/s, and fast again at the first epoch of 3 MiB/s or more;
// an epoch that fast marks the path proven fast for 60 s, which the mode policy turns into
// a fast mark of the network.
//
//   meter->add(delivered, clock.now());      // every delivery to a hybrid flow
//   if (meter->provenFast(clock.now())) ...

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>

#include "lib/time/clock.h"

namespace korvel::core::pools {

inline constexpr time::Duration hybridEpoch = std::chrono::seconds(1);
inline constexpr time::Duration hybridEpochMaxSpan = std::chrono::seconds(2);
inline constexpr double hybridBusyFloor = 65536;
inline constexpr int hybridSlowBusyEpochs = 5;
inline constexpr double hybridSlowBelow = 2097152;
inline constexpr double hybridFastAbove = 3145728;
// How long a fast epoch keeps the path proven fast.
inline constexpr time::Duration hybridProvenFastFor = std::chrono::seconds(60);

class hybridSlowPath {
 public:
  // Bytes delivered to a flow of the pool at now.
  void add(std::uint64_t bytes, time::MonoTime now);
  // A fast epoch ended less than 60 s before now.
  bool provenFast(time::MonoTime now) const;

  bool slow() const;
  // Transitions between fast and slow so far.
  int flips() const;

 private:
  mutable std::mutex mu;
  std::optional<time::MonoTime> epoch;
  std::uint64_t bytes = 0;
  std::array<double, hybridSlowBusyEpochs> recent{};
  int n = 0;
  int next = 0;
  bool isSlow = false;
  int flipCount = 0;
  std::optional<time::MonoTime> fastAt;
};

}  // namespace korvel::core::pools
