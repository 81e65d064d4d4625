#pragma once

// A moment as the locale writes it for a date-time skeleton ("yMMMMd", "yMMMd", "Hm"): the
// locale's best pattern for the skeleton, in the local time zone, or at a fixed offset east
// of UTC when one is given (the reading of a clock at that offset).
//
//   std::string date = formatDateSkeleton(at, "de", "yMMMMd");   // "5. März 2026"
//   formatDateSkeleton(at, "en", "Hm", std::chrono::minutes(180));   // "17:05" for 14:05Z
//
// Empty when the locale's data cannot make a pattern or the skeleton is not ASCII.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/time/micro_time.h"

namespace korvel::toolkit::l10n {

std::string formatDateSkeleton(time::MicroTime at, std::string_view locale, std::string_view skeleton,
                               std::optional<std::chrono::minutes> utcOffset = std::nullopt);

}  // namespace korvel::toolkit::l10n
