#include "lib/text/trimmed_lower.h"

#include <gtest/gtest.h>

namespace korvel::text {
namespace {

TEST(TrimmedLowerTest, EachWhiteSpaceSetTrimsItsOwnAndOnlyAsciiLettersChange) {
  EXPECT_EQ(trimmedAsciiLower(" HTTPS\r\n"), "https");
  EXPECT_EQ(trimmedAsciiLower("\tKorvel-DRAXO\v"), "korvel-draxo");
  EXPECT_EQ(trimmedAsciiLower("\xC2\xA0RU\xC2\xA0"), "\xC2\xA0ru\xC2\xA0");  // a no-break space stays
  EXPECT_EQ(trimmedAsciiLower("\xC3\x89T\xC3\x89"), "\xC3\x89t\xC3\x89");   // no letter beyond ASCII changes
  EXPECT_EQ(unicodeTrimmedAsciiLower("\xEF\xBB\xBF\xC2\xA0[Peer] \r"), "[peer]");
  EXPECT_EQ(unicodeTrimmedAsciiLower(" \t"), "");
  EXPECT_EQ(trimmedAsciiLower(""), "");
}

}  // namespace
}  // namespace korvel::text
