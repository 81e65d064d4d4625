#pragma once

// When a reminder after the test drive's end falls due, counted from a base time (the end of
// the return window): "remind_2h" one hour later; any other kind at 10:00 local time on the
// calendar day after the base's local date.

#include <string_view>

#include "lib/time/clock.h"
#include "lib/time/local_time.h"

namespace korvel::app {

time::WallTime nopayReminderDue(std::string_view kind, time::WallTime base,
                                const time::UtcOffsetAt& offset = time::processUtcOffset);

}  // namespace korvel::app
