#pragma once

// The date of a notice as the sheet shows it: a long date in the UI language (year, the full
// name of the month, day: the skeleton "yMMMMd"), in the local time zone.
//
//   noticeDateText(at, "en") == "March 5, 2026";   noticeDateText(at, "de") == "5. März 2026"

#include <string>
#include <string_view>

#include "lib/time/micro_time.h"

namespace korvel::app {

std::string noticeDateText(time::MicroTime at, std::string_view locale);

}  // namespace korvel::app
