#include "native/draxo/core/wire/frame_cost.h"

#include <algorithm>
#include <chrono>

namespace korvel::core::draxo {
namespace {

// Beyond this the bucket has long been full again; capping the step keeps the product
// below overflow.
constexpr time::Duration kLongestRefill = std::chrono::seconds(10);

}  // namespace

FrameCostMeter::FrameCostMeter(FrameCostRates rates)
    : _rates(rates), _capacity(static_cast<std::int64_t>(rates.burst) * kUnit), _level(_capacity) {}

bool FrameCostMeter::admit(time::MonoTime now, std::size_t payload) {
  std::int64_t gained = 0;
  if (_rates.bytesPerFrame > 0) {
    const std::uint64_t bytes = std::min<std::uint64_t>(payload, static_cast<std::uint64_t>(_capacity));
    gained = static_cast<std::int64_t>(bytes * kUnit / _rates.bytesPerFrame);
  }
  if (_last == time::MonoTime{}) {
    _last = now;
  } else if (now > _last) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::min(now - _last, kLongestRefill));
    const auto byTime = static_cast<std::int64_t>(static_cast<std::uint64_t>(elapsed.count()) * _rates.perSecond *
                                                  kUnit / 1'000'000'000u);
    // Time too short to earn a unit stays to be counted with the next frame's.
    if (byTime > 0) {
      gained += byTime;
      _last = now;
    }
  }
  _level = std::min(_capacity, _level + gained) - kUnit;
  return _level >= 0;
}

}  // namespace korvel::core::draxo
