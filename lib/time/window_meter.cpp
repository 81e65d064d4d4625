/*
 * Estimates a receive window from the bytes consumed over an epoch of at least one round trip.
 */
#include "lib/time/window_meter.h"

#include <algorithm>
#include <limits>

namespace korvel::time {

std::optional<std::uint64_t> WindowMeter::measure(std::uint64_t consumed, MonoTime now, Duration rtt) {
  if (rtt <= Duration::zero()) return std::nullopt;
  // A zero time marks that no epoch is open, which is also what restart sets.
  if (_epochAt == MonoTime{}) {
    _epochAt = now;
    _epochConsumed = consumed;
    return std::nullopt;
  }
  const Duration elapsed = now - _epochAt;
  if (elapsed < rtt) return std::nullopt;
  const long double took = static_cast<long double>(consumed - _epochConsumed);
  _epochAt = now;
  _epochConsumed = consumed;
  // With 1,000,000 bytes in 200 ms and a 50 ms round trip, this gives 500,000.
  const long double wanted = 2 * took * static_cast<long double>(rtt.count()) / static_cast<long double>(elapsed.count());
  constexpr auto kMax = static_cast<long double>(std::numeric_limits<std::uint64_t>::max() / 2);
  // The cap keeps the conversion to an integer in range.
  return static_cast<std::uint64_t>(std::min(wanted, kMax));
}

}  // namespace korvel::time
