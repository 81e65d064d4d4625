/*
 * Checks nopayReminderDue with a table of UTC instants, each with a zone rule that gives the UTC
 * offset for an instant. No case reads the device's clock or zone, so the results are the same on
 * every machine.
 */
#include "app/features/nopay/notices/nopay_reminder_due.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lib/time/iso8601.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;

// Takes valid ISO literals only, since the parse result is dereferenced unchecked.
time::WallTime at(const char* iso) {
  return std::chrono::time_point_cast<time::Duration>(*time::parseIso8601(iso));
}

// A zone three hours east of UTC, or one that moves from +1 to +2 at 01:00 UTC on 29 March.
std::chrono::seconds plus3(time::WallTime) { return 3h; }
// The switching instant itself already counts as +2; one second earlier is still +1.
std::chrono::seconds springForward(time::WallTime t) { return t < at("2026-03-29T01:00:00Z") ? 1h : 2h; }

TEST(NopayReminderDueTest, TwoHourReminderIsAnHourOnAndTheDayReminderIsTenTheNextLocalDay) {
  struct Case {
    const char* name;
    const char* kind;
    const char* base;
    time::UtcOffsetAt offset;
    const char* due;
  };
  // Local-date case: 22:30 UTC on 10 May is 01:30 on 11 May at +3, so the reminder falls on 12 May
  // at 10:00, which is 07:00 UTC. Clock-change case: 10:00 on 29 March is 08:00 UTC at +2; the
  // base time's +1 would give 09:00.
  for (const Case& c : {
           Case{"an hour, not two", "remind_2h", "2026-05-10T12:00:00Z", plus3, "2026-05-10T13:00:00Z"},
           Case{"23:30 local on 31 December: 10:00 on 1 January", "remind_1d", "2026-12-31T20:30:00Z", plus3,
                "2027-01-01T07:00:00Z"},
           Case{"the local date, not the UTC one", "remind_1d", "2026-05-10T22:30:00Z", plus3,
                "2026-05-12T07:00:00Z"},
           Case{"early on the day", "remind_1d", "2026-05-10T00:10:00Z", plus3, "2026-05-11T07:00:00Z"},
           Case{"29 February", "remind_1d", "2028-02-28T12:00:00Z", plus3, "2028-02-29T07:00:00Z"},
           Case{"any other kind waits for the next day too", "end_keep", "2026-05-10T12:00:00Z", plus3,
                "2026-05-11T07:00:00Z"},
           Case{"the due day's offset after a clock change", "remind_1d", "2026-03-28T20:00:00Z", springForward,
                "2026-03-29T08:00:00Z"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nopayReminderDue(c.kind, at(c.base), c.offset), at(c.due));
  }
}

}  // namespace
}  // namespace korvel::app
