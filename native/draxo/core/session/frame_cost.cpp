#include "native/draxo/core/session/frame_cost.h"

#include <algorithm>
#include <chrono>

namespace korvel::core::draxo {
namespace {

// Beyond this the bucket has long been full again; capping the step keeps the product
// below overflow.
constexpr time::Duration kLongestRefill = std::chrono::seconds(10);

}  // namespace

bool FrameCostMeter::admit(time::MonoTime now, std::size_t payload) {
  std::int64_t gained = static_cast<std::int64_t>(std::min<std::uint64_t>(payload, kCapacity));
  if (_last == time::MonoTime{}) {
    _last = now;
  } else if (now > _last) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::min(now - _last, kLongestRefill));
    const auto byTime = static_cast<std::int64_t>(static_cast<std::uint64_t>(elapsed.count()) * kFramesPerSecond *
                                                  kBytesPerFrame / 1'000'000'000u);
    // Time too short to earn a byte stays to be counted with the next frame's.
    if (byTime > 0) {
      gained += byTime;
      _last = now;
    }
  }
  _level = std::min(kCapacity, _level + gained) - static_cast<std::int64_t>(kBytesPerFrame);
  return _level >= 0;
}

}  // namespace korvel::core::draxo
