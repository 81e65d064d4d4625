#pragma once

#include <cstdint>
#include <string_view>

#include "lib/time/clock.h"

namespace korvel::core::draxo2 {

// How a carrier's path looks to the scheduler.
enum class Health : std::uint8_t {
  Healthy = 0,
  Suspect = 1,
  Stalled = 2,
  Dead = 3,
};

// "healthy", "suspect", "stalled", "dead" (the carrier statistics' `state`).
std::string_view healthText(Health h);

// How long a carrier whose smallest round trip is `minrtt` may stay silent before it
// counts as silent: 2 × minrtt + 150 ms, but at least 250 ms.
time::Duration silenceLimit(time::Duration minrtt);

}  // namespace korvel::core::draxo2
