/*
 * Checks reading and writing of RFC 3339 timestamps at nanosecond resolution. The reader is tested
 * against a table of accepted texts and a list of refused ones, then the writer in UTC, and last
 * the writer at given offsets through a parameterised test that parses its own input first.
 */
#include "lib/time/rfc3339.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/time/civil_time.h"

namespace korvel::time {
namespace {

using std::chrono::nanoseconds;

// fromCivil takes nothing finer than microseconds, so nanoseconds are added after the conversion.
// The date must lie within WallTime's range, as the converted value is dereferenced directly.
WallTime at(int year, int month, int day, int hour, int minute, int second, std::int64_t nanos = 0) {
  const auto whole = fromCivil({year, month, day, hour, minute, second, 0});
  EXPECT_TRUE(whole.has_value());
  return *toWallTime(whole.value_or(MicroTime{})) + nanoseconds(nanos);
}

TEST(Rfc3339Test, ReadsTheFullFormWithFractionAndOffset) {
  struct Case {
    std::string text;
    WallTime want;
  };
  // The last three offsets and dates cross no shortcut: 23:00 at -13:00 is 12:00 UTC on the
  // following day, and 13:30 at +01:30 is 12:00 on the same day.
  const std::vector<Case> cases = {
      {"2026-12-20T12:00:00Z", at(2026, 12, 20, 12, 0, 0)},
      {"2026-12-20T12:00:00.5Z", at(2026, 12, 20, 12, 0, 0, 500000000)},
      {"2026-12-20T12:00:00.000000001Z", at(2026, 12, 20, 12, 0, 0, 1)},
      {"2026-12-20T13:30:00+01:30", at(2026, 12, 20, 12, 0, 0)},
      {"2026-12-19T23:00:00-13:00", at(2026, 12, 20, 12, 0, 0)},
      {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseRfc3339(c.text), std::optional<WallTime>(c.want)) << c.text;
  }
}

TEST(Rfc3339Test, RefusesOtherFormsAndFieldsOutOfRange) {
  // This reader is stricter than parseIso8601: it wants a capital T and Z, seconds, and a zone
  // with a colon, and it refuses hour 24 and second 60. A tenth fraction digit is refused, not cut
  // off.
  for (const std::string text :
       {"2026-12-20", "2026-12-20 12:00:00Z", "2026-12-20t12:00:00Z", "2026-12-20T12:00:00",
        "2026-12-20T12:00:00+0100", "2026-12-20T12:00Z", "2026-12-20T12:00:00.Z",
        "2026-12-20T12:00:00.1234567890Z", "2026-12-20T12:00:60Z", "2026-13-01T00:00:00Z",
        "2025-02-29T00:00:00Z", "2026-12-20T24:00:00Z", "2026-12-20T12:00:00+24:00",
        "2026-12-20T12:00:00Zx", "+2026-12-20T12:00:00Z", "2026-12-20T12:00:00z", ""}) {
    EXPECT_FALSE(parseRfc3339(text).has_value()) << text;
  }
}

TEST(Rfc3339Test, WritesUtcAndRoundTrips) {
  EXPECT_EQ(formatRfc3339(at(2026, 12, 20, 12, 0, 0)), "2026-12-20T12:00:00Z");
  // Trailing zeros of the fraction are dropped, so 250000000 ns is written as .25.
  EXPECT_EQ(formatRfc3339(at(2026, 1, 2, 3, 4, 5, 250000000)), "2026-01-02T03:04:05.25Z");
  const WallTime t = at(1999, 12, 31, 23, 59, 59, 123456789);
  EXPECT_EQ(parseRfc3339(formatRfc3339(t)), std::optional<WallTime>(t));
}

struct OffsetCase {
  const char* text;
  int offsetSeconds;
  const char* expected;
};

class Rfc3339AtOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(Rfc3339AtOffset, WritesTheOffsetAndTheShortestFraction) {
  const auto at = parseRfc3339(GetParam().text);
  // Stops before the dereference below if the input text itself cannot be read.
  ASSERT_TRUE(at);
  EXPECT_EQ(formatRfc3339(*at, std::chrono::seconds(GetParam().offsetSeconds)), GetParam().expected);
}

// A zero offset is written as Z. With -19800 seconds, which is -05:30, 03:04:05 becomes 21:34:05
// on the day before, and the instant stays the same.
INSTANTIATE_TEST_SUITE_P(Cases, Rfc3339AtOffset,
                         ::testing::Values(OffsetCase{"2026-01-02T03:04:05Z", 0, "2026-01-02T03:04:05Z"},
                                           OffsetCase{"2026-01-02T03:04:05.120000000Z", 7200,
                                                      "2026-01-02T05:04:05.12+02:00"},
                                           OffsetCase{"2026-01-02T03:04:05.000000001Z", -19800,
                                                      "2026-01-01T21:34:05.000000001-05:30"},
                                           OffsetCase{"2026-01-01T00:00:00.12Z", 3600,
                                                      "2026-01-01T01:00:00.12+01:00"}));

}  // namespace
}  // namespace korvel::time
