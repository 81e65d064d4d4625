#include "platform/win/text/utf_conversion.h"

#include <gtest/gtest.h>

namespace korvel::platform::win {
namespace {

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;  // empty: refused
};

class Utf16FromUtf8Table : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf16FromUtf8Table, ConvertsOrRefuses) {
  EXPECT_EQ(strictUtf16FromUtf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16FromUtf8Table,
    ::testing::Values(Utf8Case{"Empty", "", u""}, Utf8Case{"Ascii", "KorvelVPN", u"KorvelVPN"},
                      Utf8Case{"TwoByte", "caf\xC3\xA9", u"caf\u00E9"},
                      Utf8Case{"ThreeByte", "\xE2\x82\xAC", u"\u20AC"},
                      Utf8Case{"FourByteBecomesPair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      Utf8Case{"LoneContinuation", "a\x80", u""},
                      Utf8Case{"Overlong", "\xC0\xAF", u""},
                      Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u""},
                      Utf8Case{"AboveMaximum", "\xF4\x90\x80\x80", u""},
                      Utf8Case{"Truncated", "ok\xE2\x82", u""}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf16Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;  // empty: refused
};

class Utf8FromUtf16Table : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8FromUtf16Table, ConvertsOrRefuses) {
  EXPECT_EQ(strictUtf8FromUtf16(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8FromUtf16Table,
    ::testing::Values(Utf16Case{"Empty", u"", ""}, Utf16Case{"Ascii", u"--korvel-login", "--korvel-login"},
                      Utf16Case{"Bmp", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
                      Utf16Case{"Pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
                      Utf16Case{"LoneHigh", u"a\xD800", ""}, Utf16Case{"LoneLow", u"\xDC00z", ""},
                      Utf16Case{"HighThenHigh", u"\xD800\xD800", ""},
                      Utf16Case{"Nul", std::u16string(u"a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvel::platform::win
