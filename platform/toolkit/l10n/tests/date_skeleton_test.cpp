// Dates in a locale's own writing for a skeleton, and no text for what cannot be written.

#include "platform/toolkit/l10n/date_skeleton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace korvel::toolkit::l10n {
namespace {

// Noon UTC on the 5th of March 2026: the same calendar day in every time zone a test runs in.
const time::MicroTime kMarchFifth{std::chrono::sys_days{std::chrono::year{2026} / 3 / 5} + std::chrono::hours(12)};

TEST(DateSkeletonTest, WritesTheDateAsTheLocaleDoes) {
  struct Case {
    const char* locale;
    const char* skeleton;
    const char* expected;
  };
  for (const Case& c : {Case{"en", "yMMMMd", "March 5, 2026"}, Case{"de", "yMMMMd", "5. März 2026"}}) {
    EXPECT_EQ(formatDateSkeleton(kMarchFifth, c.locale, c.skeleton), c.expected) << c.locale << " " << c.skeleton;
  }
}

TEST(DateSkeletonTest, ASkeletonThatIsNotAsciiGivesNoText) {
  EXPECT_EQ(formatDateSkeleton(kMarchFifth, "en", "y\xc3\xa9MMM"), "");
}

}  // namespace
}  // namespace korvel::toolkit::l10n
