/*
 * Checks the hint's exact text on both sides of its two boundaries, with one fixed expiry and a
 * varying clock.
 */
#include "native/draxo/core/profile/profile_clock_hint.h"

#include <gtest/gtest.h>

#include "lib/time/rfc3339.h"

namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;

TEST(ProfileClockHintTest, NamesBothTimesWhenTheClockLooksWrong) {
  const time::WallTime expiry = *time::parseRfc3339("2026-12-19T11:00:00Z");
  struct Case {
    const char* name;
    time::WallTime now;
    std::string hint;
  };
  // Fractions are cut downwards: 90 minutes and 400 ms after expiry prints 12:30:00, and 1 ms
  // beyond the margin, 10:54:59.999, prints 10:54:59. Exactly 86700 s ahead still gives no hint,
  // since the comparison is strict.
  const Case cases[] = {
      {"expired", expiry + 90min + 400ms,
       " -- the profile expired at 2026-12-19T11:00:00Z and this machine's clock reads 2026-12-19T12:30:00Z; "
       "check the system clock"},
      {"expiring this instant", expiry,
       " -- the profile expired at 2026-12-19T11:00:00Z and this machine's clock reads 2026-12-19T11:00:00Z; "
       "check the system clock"},
      {"an hour left", expiry - 1h, ""},
      {"a day and five minutes left", expiry - 86700s, ""},
      {"a moment more than that", expiry - 86700s - 1ms,
       " -- the profile expires at 2026-12-19T11:00:00Z, more than a day after this machine's clock reads "
       "2026-12-18T10:54:59Z; check the system clock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profileClockHint(expiry, c.now), c.hint);
  }
  // Without its own check, a zero expiry would be reported as long expired.
  EXPECT_EQ(profileClockHint(time::WallTime{}, expiry), "");
}

}  // namespace
}  // namespace korvel::core::draxo
