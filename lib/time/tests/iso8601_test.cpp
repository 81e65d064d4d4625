/*
 * Checks the conversion between ISO 8601 text and instants in both directions, using tables of
 * texts and the instants they stand for. The expected instants come from civil fields through
 * fromCivil, so the tables lean on it as much as on the parser and the formatter. The format tests
 * read part of their output back, and the parse tests then add forms that the formatter does not
 * write. The remaining tests cover the narrower range of WallTime and zones whose offset is looked
 * up by instant.
 */
#include "lib/time/iso8601.h"

#include "lib/time/civil_time.h"
#include "lib/time/local_time.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace korvel::time {
namespace {

using std::chrono::hours;
using std::chrono::microseconds;
using std::chrono::minutes;
using std::chrono::nanoseconds;

// Builds an expected instant from UTC fields. If fromCivil refuses the date, the test is marked as
// failed but the epoch is returned, because gtest's ASSERT macros need a function returning void;
// the rest of the table is still checked.
MicroTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             int micro = 0) {
  const auto t = fromCivil({year, month, day, hour, minute, second, micro});
  EXPECT_TRUE(t.has_value()) << year << "-" << month << "-" << day;
  return t.value_or(MicroTime{});
}

TEST(Iso8601Format, WritesMillisecondsAndMicrosecondsWhenNotZero) {
  struct Case {
    MicroTime t;
    std::string text;
  };
  // The fraction has three digits when the microseconds are a multiple of 1000 and six otherwise:
  // 123000 gives .123, while 1 gives .000001. Years outside 0 to 9999 take a sign and six digits,
  // so 10000 becomes +010000.
  const std::vector<Case> cases = {
      {MicroTime{}, "1970-01-01T00:00:00.000Z"},
      {at(2026, 1, 2, 3, 4, 5, 123000), "2026-01-02T03:04:05.123Z"},
      {at(2026, 1, 2, 3, 4, 5, 123456), "2026-01-02T03:04:05.123456Z"},
      {at(2026, 1, 2, 3, 4, 5, 1), "2026-01-02T03:04:05.000001Z"},
      {at(2024, 2, 29, 23, 59, 59, 999999), "2024-02-29T23:59:59.999999Z"},
      {at(0, 1, 1), "0000-01-01T00:00:00.000Z"},
      {at(9999, 12, 31, 23, 59, 59, 999000), "9999-12-31T23:59:59.999Z"},
      {at(10000, 1, 1), "+010000-01-01T00:00:00.000Z"},
      {at(12345, 6, 7), "+012345-06-07T00:00:00.000Z"},
      {at(-1, 12, 31, 23, 59, 59), "-000001-12-31T23:59:59.000Z"},
      {at(-271821, 4, 20), "-271821-04-20T00:00:00.000Z"},
      {MicroTime{microseconds(-1)}, "1969-12-31T23:59:59.999999Z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatIso8601(c.t), c.text);
    // Reading the text back must give the same instant, so a row here has to use exactly the form
    // the formatter writes.
    EXPECT_EQ(parseIso8601(c.text), c.t) << c.text;
  }
}

TEST(Iso8601Format, WallTimeTruncatesNanosecondsTowardThePast) {
  const WallTime base = fromUnixMillis(1767322800123);  // 2026-01-02T03:00:00.123Z
  // 456999 ns is 456 whole microseconds; the other 999 ns are dropped, not rounded up to 457.
  EXPECT_EQ(formatIso8601(base + nanoseconds(456999)), "2026-01-02T03:00:00.123456Z");
  EXPECT_EQ(formatIso8601(base + nanoseconds(999)), "2026-01-02T03:00:00.123Z");
  // One nanosecond before the epoch goes down to -1 microsecond. Cutting toward zero would give
  // the epoch itself and move the instant forward.
  EXPECT_EQ(formatIso8601(WallTime{nanoseconds(-1)}), "1969-12-31T23:59:59.999999Z");
}

TEST(Iso8601Format, LocalFormHasNoZone) {
  const MicroTime t = at(2026, 1, 1, 23, 30);
  // The offset is added to the UTC time, so 23:30 plus one hour is 00:30 on the next day; 330
  // minutes west gives 18:00 on the same day.
  EXPECT_EQ(formatIso8601Local(t, hours(1)), "2026-01-02T00:30:00.000");
  EXPECT_EQ(formatIso8601Local(t, -minutes(330)), "2026-01-01T18:00:00.000");
  // The local form does not say which offset was used, so the reader must be given the same one to
  // get the instant back.
  EXPECT_EQ(parseIso8601(formatIso8601Local(t, hours(1)), hours(1)), t);
}

TEST(Iso8601Parse, ReadsTheToolkitForms) {
  struct Case {
    std::string text;
    MicroTime t;
  };
  // An offset in the text is subtracted to reach UTC: 03:04:05+05:30 is 21:34:05 on the day
  // before. Hour 24 means the start of the next day, and second 60 rolls into the next minute.
  // Fraction digits after the sixth are cut, so .9999999 stays within its second. In the compact
  // signed form the year takes six digits: +0020260102 is year 2026, month 01, day 02.
  const std::vector<Case> cases = {
      {"2026-01-02", at(2026, 1, 2)},
      {"20260102", at(2026, 1, 2)},
      {"2026-01-02T03", at(2026, 1, 2, 3)},
      {"2026-01-02T03:04", at(2026, 1, 2, 3, 4)},
      {"2026-01-02 03:04:05", at(2026, 1, 2, 3, 4, 5)},
      {"2026-01-02t03:04:05z", at(2026, 1, 2, 3, 4, 5)},
      {"20260102T030405Z", at(2026, 1, 2, 3, 4, 5)},
      {"20260102T0304", at(2026, 1, 2, 3, 4)},
      {"2026-01-02T03:04:05.1Z", at(2026, 1, 2, 3, 4, 5, 100000)},
      {"2026-01-02T03:04:05,25Z", at(2026, 1, 2, 3, 4, 5, 250000)},
      {"2026-01-02T03:04:05.123456789Z", at(2026, 1, 2, 3, 4, 5, 123456)},  // truncated
      {"2026-01-02T03:04:05.9999999Z", at(2026, 1, 2, 3, 4, 5, 999999)},
      {"2026-01-02T03:04:05+05:30", at(2026, 1, 1, 21, 34, 5)},
      {"2026-01-02T03:04:05+0530", at(2026, 1, 1, 21, 34, 5)},
      {"2026-01-02T03:04:05+05", at(2026, 1, 1, 22, 4, 5)},
      {"2026-01-02T03:04:05 -01:00", at(2026, 1, 2, 4, 4, 5)},
      {"2026-12-31T23:30:00-01:00", at(2027, 1, 1, 0, 30)},  // across midnight and year
      {"2026-01-01T00:15:00+00:30", at(2025, 12, 31, 23, 45)},
      {"2026-01-02T03Z", at(2026, 1, 2, 3)},
      {"2024-02-29T12:00:00Z", at(2024, 2, 29, 12)},
      {"2000-02-29", at(2000, 2, 29)},
      {"2026-01-02T24:00", at(2026, 1, 3)},
      {"2026-12-31T24:00:00.000Z", at(2027, 1, 1)},
      {"2016-12-31T23:59:60Z", at(2017, 1, 1)},
      {"0000-01-01T00:00:00Z", at(0, 1, 1)},
      {"9999-12-31T23:59:59.999999Z", at(9999, 12, 31, 23, 59, 59, 999999)},
      {"+012345-01-01", at(12345, 1, 1)},
      {"-000001-12-31", at(-1, 12, 31)},
      {"-0001-12-31", at(-1, 12, 31)},
      {"+0020260102", at(2026, 1, 2)},
      {"12345-01-02", at(12345, 1, 2)},
  };
  for (const auto& c : cases) {
    const auto t = parseIso8601(c.text);
    // Ends the test at the first text that is refused, since the next line dereferences the
    // result.
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(formatIso8601(*t), formatIso8601(c.t)) << c.text;
  }
}

TEST(Iso8601Parse, TextWithoutZoneIsLocalTimeAtTheGivenOffset) {
  // The offset is taken off the local reading: 00:30 at two hours east is 22:30 UTC on the day
  // before. A date alone means local midnight, which at five hours west is 05:00 UTC.
  EXPECT_EQ(parseIso8601("2026-01-02T00:30:00", hours(2)), at(2026, 1, 1, 22, 30));
  EXPECT_EQ(parseIso8601("2026-01-02", -hours(5)), at(2026, 1, 2, 5));
  // A zone in the text wins over the local offset.
  EXPECT_EQ(parseIso8601("2026-01-02T00:30:00Z", hours(2)), at(2026, 1, 2, 0, 30));
}

TEST(Iso8601Parse, RefusesInvalidFieldsAndOtherText) {
  // Several of these sit just past an accepted form: hour 24 needs zero minutes and seconds,
  // second 61 follows the accepted 60, and a zone needs a time before it. 2100 is no leap year,
  // being divisible by 100 but not by 400. The last text has full-width digits, which do not count
  // as digits here.
  const std::vector<std::string> texts = {
      "", "2026", "2026-01", "2026-13-01", "2026-00-10", "2026-02-29", "2026-02-30",
      "2100-02-29", "2026-04-31", "2026-01-00", "2026-01-32", "2026-01-02T25:00",
      "2026-01-02T24:00:01", "2026-01-02T24:30", "2026-01-02T23:60", "2026-01-02T23:59:61",
      "2026-01-02T03:04:05+24:00", "2026-01-02T03:04:05+05:60", "2026-01-02T3:04",
      "2026-01-02T03:4", "2026-01-02T03:04:05.", "2026-01-02T03:04:05.Z", "2026-01-02Z",
      "2026-01-02T", "2026-01-02T03:04:05ZZ", "2026-01-02T03:04:05 ", " 2026-01-02",
      "2026-01-02T03:04:05+5", "2026/01/02", "2026-01-02X03:04", "2026-1-02",
      "1234567-01-01", "+999999-01-01",  // beyond the microsecond range
      "2026-01-02T03:04:05+05:", "2026-01-02T03:", "２０２６-01-02",
  };
  for (const auto& text : texts) {
    EXPECT_FALSE(parseIso8601(text).has_value()) << text;
  }
}

TEST(MicroTimeConversion, WallTimeRangeIsChecked) {
  EXPECT_EQ(toWallTime(at(2026, 1, 2)), WallTime(at(2026, 1, 2).time_since_epoch()));
  // A signed 64-bit count of nanoseconds reaches about 292 years either side of 1970, so both 9999
  // and 1600 fall outside it.
  EXPECT_FALSE(toWallTime(at(9999, 12, 31)).has_value());
  EXPECT_FALSE(toWallTime(at(1600, 1, 1)).has_value());
  const WallTime latest{nanoseconds(std::numeric_limits<std::int64_t>::max())};
  // The largest count ends in 807 ns. Dropping those on the way to microseconds keeps the value in
  // range on the way back; rounding up would overflow.
  EXPECT_TRUE(toWallTime(toMicroTime(latest)).has_value());
}

}  // namespace
}  // namespace korvel::time

namespace korvel::time {
namespace {

TEST(Iso8601LocalTest, ATextWithoutAZoneIsLocalTimeAndOneWithAZoneKeepsIt) {
  // The offset is what local time is ahead of UTC, in seconds, so 12:00 here is 10:00 UTC. The
  // same function is passed with the zoned texts below to show that it does not shift them.
  const UtcOffsetAt twoHoursEast = [](WallTime) { return std::chrono::seconds(2 * 3600); };
  const MicroTime tenUtc = fromCivil({2026, 3, 1, 10, 0, 0, 0}).value();
  EXPECT_EQ(parseIso8601Local("2026-03-01T12:00:00", twoHoursEast), tenUtc);
  EXPECT_EQ(parseIso8601Local("2026-03-01T10:00:00Z", twoHoursEast), tenUtc);
  EXPECT_EQ(parseIso8601Local("2026-03-01T11:00:00+01:00", twoHoursEast), tenUtc);
  EXPECT_EQ(parseIso8601Local("2026-03-01T10:00:00", [](WallTime) { return std::chrono::seconds(0); }), tenUtc);
  EXPECT_FALSE(parseIso8601Local("2026-02-30T10:00:00", twoHoursEast));
  EXPECT_FALSE(parseIso8601Local("", twoHoursEast));
}

}  // namespace
}  // namespace korvel::time

namespace korvel::time {
namespace {

TEST(LocalInstantTest, AReadingOfTheLocalClockIsTheInstantAtTheZonesOffsetThen) {
  // A zone at +01:00 that moves to +02:00 at 2026-03-29T01:00Z (02:00 local becomes 03:00).
  const WallTime change = toWallTime(fromCivil({2026, 3, 29, 1}).value()).value();
  // The offset is looked up by UTC instant, while the tests start from a local reading, so the
  // right offset depends on the answer being sought. Near the change the two candidate offsets can
  // disagree.
  const UtcOffsetAt zone = [change](WallTime at) { return std::chrono::seconds(at < change ? 3600 : 7200); };
  const auto utc = [](int day, int hour, int minute) { return toWallTime(fromCivil({2026, 3, day, hour, minute}).value()); };
  struct Case {
    CivilTime reading;
    std::optional<WallTime> instant;
  };
  // For 01:30, taking off one hour gives 00:30Z, where +01:00 still holds. For the skipped 02:30,
  // one hour off gives 01:30Z, where +02:00 already holds, and two hours off gives 00:30Z, where
  // it does not yet; the expected answer is the later instant, the same as for 03:30.
  const Case cases[] = {
      {{2026, 3, 20, 9, 0}, utc(20, 8, 0)},     // winter
      {{2026, 3, 30, 9, 0}, utc(30, 7, 0)},     // summer
      {{2026, 3, 29, 1, 30}, utc(29, 0, 30)},   // just before the change
      {{2026, 3, 29, 3, 30}, utc(29, 1, 30)},   // just after it
      {{2026, 3, 29, 2, 30}, utc(29, 1, 30)},   // skipped: lands after the change
      {{2026, 2, 30, 9, 0}, std::nullopt},      // no such day
  };
  for (const Case& c : cases) {
    EXPECT_EQ(localInstant(c.reading, zone), c.instant) << c.reading.day << " " << c.reading.hour << ":" << c.reading.minute;
  }
}

}  // namespace
}  // namespace korvel::time
