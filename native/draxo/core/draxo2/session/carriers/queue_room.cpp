#include <algorithm>

#include "native/draxo/core/draxo2/session/carrier2.h"
#include "native/draxo/core/draxo2/session/session2.h"

namespace korvel::core::draxo2 {

bool carrier::queueRoom(std::int64_t n) { return queued() + n <= queueLimit() && s->deviceQueueRoom(n); }

// The bytes queued in all usable carriers may take at most queueDelay at their combined
// rate. A carrier not measured yet counts at the mean rate of the measured ones, so a new
// carrier neither blocks the session nor lets it queue without bound.
bool Session::deviceQueueRoom(std::int64_t n) {
  std::int64_t total = 0;
  double rate = 0;
  int measured = 0;
  int unmeasured = 0;
  for (const carrierRef& c : carriers) {
    if (c->dead || c->held()) continue;
    total += c->queued();
    if (c->rateBps > 0) {
      rate += c->rateBps;
      ++measured;
    } else {
      ++unmeasured;
    }
  }
  if (measured > 0) {
    rate += unmeasured * rate / measured;
  } else {
    rate = 0;
  }
  const auto limit = std::max(
      static_cast<std::int64_t>(rate * std::chrono::duration<double>(carrier::queueDelay).count()), deviceQueueFloor);
  return total + n <= limit;
}

}  // namespace korvel::core::draxo2
