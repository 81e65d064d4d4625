#pragma once

#include "lib/time/clock.h"
#include "lib/time/micro_time.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::time {

// ISO-8601 text of a UTC instant in the toolkit's form: "2026-01-02T03:04:05.123Z", always
// with milliseconds, with microseconds appended when they are not zero
// ("2026-01-02T03:04:05.123456Z"). Years outside 0..9999 take a sign and six digits
// ("+012345-01-01T00:00:00.000Z", "-000001-12-31T23:59:59.999Z").
std::string formatIso8601(MicroTime t);
// Nanoseconds are truncated toward the past to whole microseconds.
std::string formatIso8601(WallTime t);

// The same form for local time, without a zone designator: the wall-clock reading at
// utcOffset east of UTC ("2026-01-02T04:04:05.000" for 03:04:05Z at +01:00).
std::string formatIso8601Local(MicroTime t, std::chrono::minutes utcOffset);

// Reads the forms that the toolkit's ISO-8601 reader accepts:
//   date      [+-]YYYY[YY] "-"? MM "-"? DD   (four to six year digits, sign optional)
//   time      ("T" | "t" | " ") HH [":"? MM [":"? SS [("." | ",") fraction]]]
//   zone      " "? ("Z" | "z" | ("+" | "-") HH [":"? MM])   (only after a time)
// so "2026-01-02", "2026-01-02T03", "2026-01-02 03:04", "20260102T030405Z",
// "2026-01-02T03:04:05.123456789+05:30" all read. A fraction of any length is truncated to
// microseconds. "24:00" (with zero minutes, seconds and fraction) is midnight at the end of
// the day, and second 60 (a leap second) is the first second of the next minute.
// Invalid fields (month 13, February 30, hour 25, minute 60, zone hour 24) give nullopt;
// nothing is normalised into a neighbouring day.
// A text without a zone is local time; the toolkit's local zone is the caller's here:
// localUtcOffset is subtracted from such a text (default: read it as UTC).
std::optional<MicroTime> parseIso8601(std::string_view text,
                                      std::chrono::minutes localUtcOffset = {});

}  // namespace korvel::time
