/*
 * Makes an order id from the wall time and a random number, so that two ids made in the same
 * microsecond will still almost surely differ.
 */
#include "app/pages/pair_entry/state/entry_operation_id.h"

#include <chrono>

#include "lib/crypto/random_source.h"
#include "lib/time/system_clock.h"

namespace korvel::app {

std::string newEntryOperationId(const time::Clock* clock) {
  const time::WallTime now = clock != nullptr ? clock->wallNow() : time::SystemClock::instance().wallNow();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  const std::uint32_t random = crypto::defaultRandomSource().uniform(1u << 30);
  return "pe-" + std::to_string(micros) + "-" + std::to_string(random);
}

}  // namespace korvel::app
