#pragma once

#include "lib/time/clock.h"
#include "lib/time/micro_time.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::time {

// The HTTP date of an instant in the preferred IMF-fixdate form,
// "Sun, 06 Nov 1994 08:49:37 GMT"; fractions of a second are truncated toward the past.
std::string formatHttpDate(WallTime t);

// Reads an HTTP date in one of the three forms HTTP allows, exactly as written there (names
// in their case, single spaces, "GMT"):
//   IMF-fixdate  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850      "Sunday, 06-Nov-94 08:49:37 GMT" (obsolete)
//   asctime      "Sun Nov  6 08:49:37 1994" (obsolete; the day may also be "06")
// The two-digit year of the RFC 850 form is the latest year with those digits that does not
// put the date more than 50 years after `now`. The day name must be a day name but is not
// checked against the date. Second 60 (a leap second) is the first second of the next
// minute. Anything else, invalid dates (30 Feb) and times (25:00:00) give nullopt.
// The result is a MicroTime so that dates such as "Fri, 31 Dec 9999 23:59:59 GMT", a common
// "never", stay representable.
std::optional<MicroTime> parseHttpDate(std::string_view text, WallTime now);

}  // namespace korvel::time
