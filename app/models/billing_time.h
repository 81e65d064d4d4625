#pragma once

// Billing time: every service date the backend sends without a zone is the wall clock of
// UTC+3, without daylight saving, and service days are counted on that calendar.

#include <chrono>

namespace korvel::app {

inline constexpr std::chrono::minutes kBillingUtcOffset{180};

}  // namespace korvel::app
