#pragma once

// A moment as the locale writes it for a date-time skeleton ("yMMMMd", "yMMMd", "Hm"): the
// locale's best pattern for the skeleton, in the local time zone.
//
//   std::string date = formatDateSkeleton(at, "de", "yMMMMd");   // "5. März 2026"
//
// Empty when the locale's data cannot make a pattern or the skeleton is not ASCII.

#include <string>
#include <string_view>

#include "lib/time/micro_time.h"

namespace korvel::toolkit::l10n {

std::string formatDateSkeleton(time::MicroTime at, std::string_view locale, std::string_view skeleton);

}  // namespace korvel::toolkit::l10n
