/*
 * Checks durationText against exact strings, covering unit choice, trailing zeros, signs and the
 * extreme negative value.
 */
#include "lib/time/duration_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace korvel::time {
namespace {

using namespace std::chrono_literals;

TEST(DurationText, PicksTheUnitAndDropsTrailingZeros) {
  struct Case {
    Duration d;
    const char* text;
  };
  // The values sit on and around the unit changes: 999ns against 1500ns, and 60s, where zero
  // seconds are still printed.
  const Case cases[] = {
      {0ns, "0s"},
      {7ns, "7ns"},
      {999ns, "999ns"},
      {1500ns, "1.5µs"},
      {12us, "12µs"},
      {250ms, "250ms"},
      {1500us, "1.5ms"},
      {12345678ns, "12.345678ms"},
      {1s, "1s"},
      {1500ms, "1.5s"},
      {60s, "1m0s"},
      {90s, "1m30s"},
      {90300ms, "1m30.3s"},
      {3600s, "1h0m0s"},
      {2h + 5s, "2h0m5s"},
      {-250ms, "-250ms"},
      {-90s, "-1m30s"},
  };
  for (const auto& c : cases) EXPECT_EQ(durationText(c.d), c.text) << c.d.count();
}

TEST(DurationText, TheMostNegativeValueHasAText) {
  // This magnitude is one more than the largest signed 64-bit value, so negating it as signed
  // would overflow.
  EXPECT_EQ(durationText(Duration(std::numeric_limits<std::int64_t>::min())), "-2562047h47m16.854775808s");
}

}  // namespace
}  // namespace korvel::time
