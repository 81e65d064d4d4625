#pragma once

// How often the running Draxo tunnel's profile is renewed and checked against the backend.
//
//   renewalPeriodForService("free:berlin")      120 s  (free-tier profiles are short-lived)
//   renewalPeriodForService("jh_" + 32 hex)    1800 s
//   renewalPeriodForService("personal-7")     21600 s  (also for no id at all)
//
// The revision of the running profile is asked for every kRevisionPeriod, and a tunnel that
// keeps answering "connecting" is repaired once kStuckRepairAfter has passed (watched every
// kStuckWatchPeriod).

#include <chrono>
#include <optional>
#include <string_view>

#include "lib/time/clock.h"

namespace korvel::app {

inline constexpr time::Duration kFreeRenewalPeriod = std::chrono::seconds(120);
inline constexpr time::Duration kCompanyRenewalInterval = std::chrono::seconds(1800);
inline constexpr time::Duration kDefaultRenewalInterval = std::chrono::seconds(21600);
inline constexpr time::Duration kRevisionPeriod = std::chrono::seconds(600);
inline constexpr time::Duration kStuckWatchPeriod = std::chrono::seconds(30);
inline constexpr time::Duration kStuckRepairAfter = std::chrono::seconds(120);

// 1800 s for a company service id ("jh_" and 32 lower-case hex digits), else 21600 s.
time::Duration renewalIntervalForService(std::optional<std::string_view> serviceId);
// 120 s for a free-tier id (beginning "free:"), else renewalIntervalForService.
time::Duration renewalPeriodForService(std::optional<std::string_view> serviceId);

}  // namespace korvel::app
