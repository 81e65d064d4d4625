#pragma once

// The lines of the Draxo core's journal written within a recent window, on the app's clock.
// The core stamps every line "MM-DD HH:MM:SS text" in local time, without a year. A stamp is
// read in the year that puts it at most a day after now, so that on the 1st of January a
// line of the 31st of December is last year's and only seconds old. A line whose stamp does
// not read is not known to be recent and is left out.
//
//   std::vector<std::string> recent =
//       journalLinesWithin(lines, clock.wallNow(), std::chrono::seconds(300), time::processUtcOffset);

#include <optional>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "lib/time/local_time.h"

namespace korvel::app {

// How far back the home page reads the journal for the core's own stop of the tunnel.
inline constexpr time::Duration kDraxoJournalWindow = std::chrono::seconds(300);

// The instant of a line's stamp, read as above in the zone `offset` gives (the process's own
// in the program: the core stamps with it); none when the line does not begin with a stamp
// followed by a blank.
std::optional<time::WallTime> journalLineTime(const std::string& line, time::WallTime now,
                                              const time::UtcOffsetAt& offset);

// The lines (oldest first) stamped no more than `window` before now, in their order.
std::vector<std::string> journalLinesWithin(const std::vector<std::string>& lines, time::WallTime now,
                                            time::Duration window, const time::UtcOffsetAt& offset);

}  // namespace korvel::app
