/*
 * Tests HTTP dates in both directions, using ISO 8601 texts as the readable form of the expected
 * instants. The helpers utc and wall turn those texts into MicroTime and WallTime, so these tests
 * also depend on parseIso8601 and formatIso8601 working. Most cases share the fixed kNow, which
 * keeps the two-digit-year results independent of the day the tests run.
 */
#include "lib/time/http_date.h"

#include "lib/time/civil_time.h"
#include "lib/time/iso8601.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::time {
namespace {

// Uses EXPECT_TRUE because the fatal ASSERT macros need a function returning void; a bad text is
// reported and the epoch stands in for it.
MicroTime utc(std::string_view iso) {
  const auto t = parseIso8601(iso);
  EXPECT_TRUE(t.has_value()) << iso;
  return t.value_or(MicroTime{});
}

// value() throws when the instant does not fit WallTime, so dates such as year 9999 have to go
// through utc instead.
WallTime wall(std::string_view iso) { return toWallTime(utc(iso)).value(); }

// Puts the fifty-year limit at exactly 2076-12-18 12:00:00, which the boundary cases below rely
// on.
const WallTime kNow = wall("2026-12-18T12:00:00Z");

TEST(HttpDateFormat, WritesImfFixdate) {
  struct Case {
    std::string iso;
    std::string http;
  };
  const std::vector<Case> cases = {
      {"1994-11-06T08:49:37.999Z", "Sun, 06 Nov 1994 08:49:37 GMT"},
      {"1970-01-01T00:00:00Z", "Thu, 01 Jan 1970 00:00:00 GMT"},
      {"2024-02-29T23:59:59Z", "Thu, 29 Feb 2024 23:59:59 GMT"},
      {"2026-01-01T00:00:00Z", "Thu, 01 Jan 2026 00:00:00 GMT"},
      {"1969-12-31T23:59:59.5Z", "Wed, 31 Dec 1969 23:59:59 GMT"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatHttpDate(wall(c.iso)), c.http);
    // The HTTP text carries no fraction, so the expected instant is floored: 08:49:37.999 comes
    // back as 08:49:37, and the half second before 1970 as 23:59:59.
    EXPECT_EQ(parseHttpDate(c.http, kNow), std::chrono::floor<std::chrono::seconds>(utc(c.iso)));
  }
}

TEST(HttpDateParse, ReadsTheThreeForms) {
  struct Case {
    std::string text;
    std::string iso;
  };
  // Besides the three forms, these cover both spellings of an asctime day, years 0 and 9999, and a
  // leap second that carries into the next year.
  const std::vector<Case> cases = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37Z"},
      {"Sun Nov 06 08:49:37 1994", "1994-11-06T08:49:37Z"},
      {"Wed Nov 16 08:49:37 1994", "1994-11-16T08:49:37Z"},
      {"Fri, 31 Dec 9999 23:59:59 GMT", "9999-12-31T23:59:59Z"},
      {"Sat, 01 Jan 0000 00:00:00 GMT", "0000-01-01T00:00:00Z"},
      {"Thu, 29 Feb 2024 00:00:00 GMT", "2024-02-29T00:00:00Z"},
      {"Sat, 31 Dec 2016 23:59:60 GMT", "2017-01-01T00:00:00Z"},
      {"Mon, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37Z"},  // day name not checked
  };
  for (const auto& c : cases) {
    const auto t = parseHttpDate(c.text, kNow);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(t.has_value()) << c.text;
    // Compared as ISO text so that a failure prints two dates and not two tick counts.
    EXPECT_EQ(formatIso8601(*t), formatIso8601(utc(c.iso))) << c.text;
  }
}

// A two-digit year is the latest with those digits at most 50 years after now.
TEST(HttpDateParse, TwoDigitYearFollowsTheFiftyYearRule) {
  struct Case {
    std::string now;
    std::string text;
    std::string iso;
  };
  // The two 18-Dec-76 rows differ by one second: noon equals the limit and stays in 2076, 12:00:01
  // is past it and falls to 1976. The 2099 row needs the following century, where digits 01 mean
  // 2101.
  const std::vector<Case> cases = {
      {"2026-12-18T12:00:00Z", "Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37Z"},
      {"2026-12-18T12:00:00Z", "Thursday, 01-Jan-26 00:00:00 GMT", "2026-01-01T00:00:00Z"},
      {"2026-12-18T12:00:00Z", "Monday, 18-Dec-76 12:00:00 GMT", "2076-12-18T12:00:00Z"},
      {"2026-12-18T12:00:00Z", "Friday, 18-Dec-76 12:00:01 GMT", "1976-12-18T12:00:01Z"},
      {"2026-12-18T12:00:00Z", "Saturday, 01-Jan-77 00:00:00 GMT", "1977-01-01T00:00:00Z"},
      {"2099-06-01T00:00:00Z", "Monday, 01-Jan-01 00:00:00 GMT", "2101-01-01T00:00:00Z"},
      {"2001-06-01T00:00:00Z", "Monday, 01-Jan-99 00:00:00 GMT", "1999-01-01T00:00:00Z"},
      {"2001-06-01T00:00:00Z", "Monday, 01-Jan-51 00:00:00 GMT", "2051-01-01T00:00:00Z"},
      {"2001-06-01T00:00:00Z", "Monday, 01-Jul-51 00:00:00 GMT", "1951-07-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    const auto t = parseHttpDate(c.text, wall(c.now));
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(formatIso8601(*t), formatIso8601(utc(c.iso))) << c.text << " at " << c.now;
  }
  // 29 February only exists in the year the rule picks.
  EXPECT_TRUE(parseHttpDate("Tuesday, 29-Feb-00 00:00:00 GMT", kNow).has_value());   // 2000
  // From 2060 the limit is in 2110, so 00 means 2100, which is no leap year; the parser must
  // refuse the date and not fall back to 2000.
  EXPECT_FALSE(parseHttpDate("Monday, 29-Feb-00 00:00:00 GMT", wall("2060-01-01T00:00:00Z"))
                   .has_value());  // 2100
}

TEST(HttpDateParse, RefusesAnythingElse) {
  // Covers wrong zones, letter case, spacing, text before or after the date, fields out of range
  // and mixtures of the forms. "Sun, 06-Nov-94" fails because a short day name with a comma
  // selects the IMF-fixdate parser, which wants a space after the day. Hour 24 is refused even at
  // 24:00:00, though parseIso8601 accepts that as the end of a day.
  const std::vector<std::string> texts = {
      "",
      "Sun, 06 Nov 1994 08:49:37 UTC",
      "Sun, 06 Nov 1994 08:49:37 gmt",
      "sun, 06 Nov 1994 08:49:37 GMT",
      "Sun, 06 nov 1994 08:49:37 GMT",
      "Sun, 6 Nov 1994 08:49:37 GMT",
      "Sun,  06 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 94 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49 GMT",
      "Sun, 06 Nov 1994 08:49:37 GMT ",
      " Sun, 06 Nov 1994 08:49:37 GMT",
      "Sun, 06 Nov 1994 08:49:37 +0000",
      "Sun, 31 Nov 1994 08:49:37 GMT",
      "Sun, 29 Feb 1900 08:49:37 GMT",
      "Sun, 06 Nov 1994 25:49:37 GMT",
      "Sun, 06 Nov 1994 24:00:00 GMT",
      "Sun, 06 Nov 1994 08:60:37 GMT",
      "Sun, 06 Nov 1994 08:49:61 GMT",
      "Sun, 06 Foo 1994 08:49:37 GMT",
      "Sunday, 06-Nov-1994 08:49:37 GMT",
      "Sun, 06-Nov-94 08:49:37 GMT",
      "Sunday, 06 Nov 1994 08:49:37 GMT",
      "Sun Nov 6 08:49:37 1994",
      "Sun Nov  6 08:49:37 94",
      "Sun Nov  6 08:49:37 1994 GMT",
      "Sun Nov   6 08:49:37 1994",
      "1994-11-06T08:49:37Z",
      "Xyz, 06 Nov 1994 08:49:37 GMT",
  };
  for (const auto& text : texts) {
    EXPECT_FALSE(parseHttpDate(text, kNow).has_value()) << text;
  }
}

}  // namespace
}  // namespace korvel::time
