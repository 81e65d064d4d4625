#include "lib/text/trim.h"

#include <gtest/gtest.h>

#include <vector>
#include <unicode/uchar.h>

#include <string>

namespace korvel::text {
namespace {

struct TrimCase {
  const char* name;
  std::string text;
  std::string ascii;    // trim
  std::string http;     // trimSpacesAndTabs
  std::string unicode;  // trimUnicodeSpace
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, EachSetCutsOnlyItsOwnWhiteSpace) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(trim(c.text), c.ascii);
  EXPECT_EQ(trimSpacesAndTabs(c.text), c.http);
  EXPECT_EQ(trimUnicodeSpace(c.text), c.unicode);
  EXPECT_EQ(isBlank(c.text), c.ascii.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(
        TrimCase{"empty", "", "", "", ""},
        TrimCase{"nothingToCut", "a b", "a b", "a b", "a b"},
        TrimCase{"spacesAndTabs", " \ta b\t ", "a b", "a b", "a b"},
        TrimCase{"lineEndsAreNotHttpSpace", " value\r\n", "value", "value\r\n", "value"},
        TrimCase{"verticalTabAndFormFeed", "\v\fx\f\v", "x", "\v\fx\f\v", "x"},
        TrimCase{"onlyWhiteSpace", " \t\r\n\v\f", "", "\r\n\v\f", ""},
        TrimCase{"noBreakSpaceIsUnicodeOnly", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "x"},
        TrimCase{"byteOrderMark", "\xEF\xBB\xBF[Interface]", "\xEF\xBB\xBF[Interface]", "\xEF\xBB\xBF[Interface]",
                 "[Interface]"},
        TrimCase{"ideographicAndLineSeparator", "\xE3\x80\x80x\xE2\x80\xA8", "\xE3\x80\x80x\xE2\x80\xA8",
                 "\xE3\x80\x80x\xE2\x80\xA8", "x"},
        TrimCase{"nextLineAndHairSpace", "\xC2\x85 \xE2\x80\x8Ax", "\xC2\x85 \xE2\x80\x8Ax", "\xC2\x85 \xE2\x80\x8Ax",
                 "x"},
        // U+200B (zero width space) has no White_Space property.
        TrimCase{"zeroWidthSpaceStays", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},
        // A multi-byte letter whose last byte looks like a space's is kept whole.
        TrimCase{"letterEndingLikeASpace", "\xC3\xA0", "\xC3\xA0", "\xC3\xA0", "\xC3\xA0"},
        TrimCase{"illFormedBytesAreNotSpace", "\xA0x\xC2", "\xA0x\xC2", "\xA0x\xC2", "\xA0x\xC2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimTest, OneSidedTrimsKeepTheOtherEnd) {
  EXPECT_EQ(trimStart(" \tx \n"), "x \n");
  EXPECT_EQ(trimEnd(" \tx \n"), " \tx");
}

TEST(TrimTest, AsciiWhiteSpaceIsTheCLocaleSet) {
  for (int c = 0; c < 256; ++c) {
    const bool cLocale = c < 0x80 && (c == ' ' || (c >= '\t' && c <= '\r'));
    EXPECT_EQ(isAsciiSpace(static_cast<char>(c)), cLocale) << c;
  }
}

TEST(TrimTest, UnicodeWhiteSpaceIsTheWhiteSpacePropertyAndTheByteOrderMark) {
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const bool expected = u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) || c == 0xFEFF;
    ASSERT_EQ(isUnicodeSpace(static_cast<char32_t>(c)), expected) << std::hex << c;
  }
}

TEST(UnicodeSpace, TrimsOneEndAtATimeAndSplitsAtRuns) {
  EXPECT_EQ(trimUnicodeSpaceStart("\xEF\xBB\xBF\xC2\xA0wg \xE2\x80\xA8"), "wg \xE2\x80\xA8");
  EXPECT_EQ(trimUnicodeSpaceEnd("\xEF\xBB\xBF\xC2\xA0wg \xE2\x80\xA8"), "\xEF\xBB\xBF\xC2\xA0wg");
  EXPECT_EQ(trimUnicodeSpaceEnd("wg\xA0"), "wg\xA0");  // a lone continuation byte is no white space
  using Words = std::vector<std::string_view>;
  EXPECT_EQ(splitAtUnicodeSpace("remote  host\t443 \xC2\xA0udp"), (Words{"remote", "host", "443", "udp"}));
  EXPECT_EQ(splitAtUnicodeSpace("  lone  "), Words{"lone"});
  EXPECT_EQ(splitAtUnicodeSpace(" \t "), Words{});
  EXPECT_EQ(splitAtUnicodeSpace("a\xE2\x80\x8B" "b"), Words{"a\xE2\x80\x8B" "b"});  // zero-width space joins
}

}  // namespace
}  // namespace korvel::text
