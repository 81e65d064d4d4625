#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::text {
namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::optional<std::size_t> firstBad;
};

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, FindsTheFirstIllFormedByte) {
  const auto& c = GetParam();
  EXPECT_EQ(findInvalidUtf8(c.bytes), c.firstBad);
  EXPECT_EQ(isValidUtf8(c.bytes), !c.firstBad.has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validation,
    ::testing::Values(Utf8Case{"empty", "", std::nullopt}, Utf8Case{"ascii", "hello", std::nullopt},
                      Utf8Case{"twoByte", "caf\xC3\xA9", std::nullopt},
                      Utf8Case{"threeByte", "\xE2\x82\xAC", std::nullopt},
                      Utf8Case{"fourByteMax", "\xF4\x8F\xBF\xBF", std::nullopt},
                      Utf8Case{"overlongSlash", "a\xC0\xAF", 1}, Utf8Case{"overlongThree", "\xE0\x80\xAF", 0},
                      Utf8Case{"surrogate", "ok\xED\xA0\x80", 2}, Utf8Case{"aboveMax", "\xF4\x90\x80\x80", 0},
                      Utf8Case{"loneContinuation", "ab\x80", 2}, Utf8Case{"truncated", "x\xE2\x82", 1},
                      Utf8Case{"invalidLead", "\xFF", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8PrefixTest, CutsAtMostTheBytesAndNeverInsideACharacter) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  };
  const Case cases[] = {
      {"short text whole", "abc", 256, "abc"},
      {"cut on ascii", "abcdef", 4, "abcd"},
      {"cut inside a two-byte character steps back", "ab\xC3\xA9", 3, "ab"},
      {"cut after a two-byte character keeps it", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
      {"cut inside a four-byte character steps back", "\xF0\x9F\x98\x80", 3, ""},
      {"nothing allowed", "abc", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8Prefix(c.text, c.maxBytes), c.expected);
  }
}

}  // namespace
}  // namespace korvel::text
