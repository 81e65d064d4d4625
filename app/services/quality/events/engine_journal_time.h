#pragma once

// The time of a line of the tunnel engine's diagnostic journal. The engine stamps every line
// "MM-DD HH:MM:SS text" in local time, without a year. A stamp is read in the year that puts
// it at most a day after now, so that on the 1st of January a line of the 31st of December
// is last year's and only seconds old.
//
//   std::optional<time::WallTime> at = engineJournalLineTime(line, clock.wallNow(), time::processUtcOffset);

#include <optional>
#include <string_view>

#include "lib/time/clock.h"
#include "lib/time/local_time.h"

namespace korvel::app {

// The instant of the line's leading stamp in the zone `offset` gives; none when the line
// does not begin with a stamp followed by a blank.
std::optional<time::WallTime> engineJournalLineTime(std::string_view line, time::WallTime now,
                                                    const time::UtcOffsetAt& offset);

}  // namespace korvel::app
