#include "lib/text/utf16.h"

#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::text {
namespace {

struct FromUtf8Case {
  const char* name;
  std::string utf8;
  std::size_t units;                    // utf16Length
  std::optional<std::u16string> strict;  // utf16FromUtf8
  std::u16string lossy;                 // utf16FromUtf8Lossy
};

class Utf16FromUtf8 : public ::testing::TestWithParam<FromUtf8Case> {};

TEST_P(Utf16FromUtf8, CountsAndConvertsByTheSameRule) {
  const FromUtf8Case& c = GetParam();
  EXPECT_EQ(utf16Length(c.utf8), c.units);
  EXPECT_EQ(utf16FromUtf8(c.utf8), c.strict);
  EXPECT_EQ(utf16FromUtf8Lossy(c.utf8), c.lossy);
  EXPECT_EQ(utf16FromUtf8Lossy(c.utf8).size(), c.units);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16FromUtf8,
    ::testing::Values(
        FromUtf8Case{"empty", "", 0, u"", u""},
        FromUtf8Case{"ascii", "abc", 3, u"abc", u"abc"},
        FromUtf8Case{"twoAndThreeByte", "a\xC3\xA9\xE2\x82\xAC", 3, u"a\u00E9\u20AC", u"a\u00E9\u20AC"},
        // Above U+FFFF: a surrogate pair, two units.
        FromUtf8Case{"astral", "a\xF0\x9F\x98\x80", 3, u"a\U0001F600", u"a\U0001F600"},
        FromUtf8Case{"strayByte", "a\xFF", 2, std::nullopt, u"a\uFFFD"},
        // A truncated four-byte lead counts one unit, not the two of the pair it began.
        FromUtf8Case{"truncatedAstral", "\xF0\x9F\x98", 1, std::nullopt, u"\uFFFD"},
        FromUtf8Case{"encodedSurrogate", "\xED\xA0\x80", 3, std::nullopt, u"\uFFFD\uFFFD\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8FromUtf16, RefusesOrReplacesUnpairedSurrogates) {
  struct Case {
    std::u16string utf16;
    std::optional<std::string> strict;
    std::string lossy;
  };
  const Case cases[] = {
      {u"", "", ""},
      {u"a\u00E9\u20AC", "a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)), std::nullopt, "\xEF\xBF\xBD"},
      {std::u16string{char16_t(0xDC00), u'x'}, std::nullopt, "\xEF\xBF\xBDx"},
      // A high surrogate followed by another high one: the first is unpaired, the second pairs.
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, std::nullopt,
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromUtf16(c.utf16), c.strict);
    EXPECT_EQ(utf8FromUtf16Lossy(c.utf16), c.lossy);
  }
}

TEST(Utf8FromUtf16, RoundTripsEveryCodePoint) {
  std::u16string wide;
  std::size_t codePoints = 0;
  for (char32_t code = 0; code <= 0x10FFFF; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    appendUtf16(wide, code);
    ++codePoints;
  }
  const std::optional<std::string> narrow = utf8FromUtf16(wide);
  ASSERT_TRUE(narrow);
  EXPECT_TRUE(isValidUtf8(*narrow));
  EXPECT_EQ(codePointCount(*narrow), codePoints);
  EXPECT_EQ(utf16Length(*narrow), wide.size());
  EXPECT_TRUE(utf16FromUtf8(*narrow) == wide);
}

TEST(Utf16PrefixWithin, CutsBetweenCodePointsAndNeverInsideAPair) {
  struct Case {
    std::string utf8;
    std::size_t maxUnits;
    std::string prefix;
  };
  const Case cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"a\U0001F600b", 3, "a\U0001F600"},
      {"a\U0001F600b", 2, "a"},           // the pair would be split
      {"\u00E9\u4E2D", 1, "\u00E9"},      // two and three UTF-8 bytes, one unit each
      {"a\xFF" "b", 2, "a\xFF"},          // an ill-formed byte counts as its replacement
  };
  for (const Case& c : cases) EXPECT_EQ(utf16PrefixWithin(c.utf8, c.maxUnits), c.prefix) << c.maxUnits;
}

}  // namespace
}  // namespace korvel::text
