#include "lib/text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    EXPECT_EQ(utf8PrefixWithin(c.text, c.maxBytes), c.expected);
  }
}

// Each step of a decode, as (code point, length) pairs; an ill-formed subpart is U+FFFD.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<Utf8Step> steps;
  std::string valid;  // validUtf8
};

constexpr char32_t kBad = kReplacementCharacter;
const std::string kFffd = "\xEF\xBF\xBD";

class Utf8Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decoding, StepsThroughEachCodePointAndEachIllFormedSubpart) {
  const DecodeCase& c = GetParam();
  std::vector<Utf8Step> steps;
  for (std::size_t at = 0; at < c.bytes.size(); at += steps.back().length) steps.push_back(decodeUtf8(c.bytes, at));
  EXPECT_EQ(steps, c.steps);
  EXPECT_EQ(validUtf8(c.bytes), c.valid);
  EXPECT_EQ(codePointCount(c.bytes), c.steps.size());
  std::vector<char32_t> visited;
  forEachCodePoint(c.bytes, [&visited](char32_t code) { visited.push_back(code); });
  ASSERT_EQ(visited.size(), c.steps.size());
  for (std::size_t i = 0; i < visited.size(); ++i) EXPECT_EQ(visited[i], c.steps[i].codePoint);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(
        DecodeCase{"ascii", "ab", {{'a', 1, true}, {'b', 1, true}}, "ab"},
        DecodeCase{"everyLength", "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88",
                   {{0x24, 1, true}, {0xA2, 2, true}, {0x20AC, 3, true}, {0x10348, 4, true}},
                   "\x24\xC2\xA2\xE2\x82\xAC\xF0\x90\x8D\x88"},
        DecodeCase{"highestCodePoint", "\xF4\x8F\xBF\xBF", {{0x10FFFF, 4, true}}, "\xF4\x8F\xBF\xBF"},
        DecodeCase{"strayByte", "a\xFF" "b", {{'a', 1, true}, {kBad, 1, false}, {'b', 1, true}}, "a" + kFffd + "b"},
        DecodeCase{"loneContinuations", "\x80\xBF", {{kBad, 1, false}, {kBad, 1, false}}, kFffd + kFffd},
        // A truncated sequence is one subpart; what follows starts afresh.
        DecodeCase{"truncatedThenAscii", "\xE2\x82x", {{kBad, 2, false}, {'x', 1, true}}, kFffd + "x"},
        DecodeCase{"truncatedAtTheEnd", "\xF0\x9F\x98", {{kBad, 3, false}}, kFffd},
        // Overlong forms, surrogates and values above U+10FFFF fail at their second byte.
        DecodeCase{"overlongTwoByte", "\xC0\xAF", {{kBad, 1, false}, {kBad, 1, false}}, kFffd + kFffd},
        DecodeCase{"overlongThreeByte", "\xE0\x80\xAF", {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
                   kFffd + kFffd + kFffd},
        DecodeCase{"surrogate", "\xED\xA0\x80", {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}},
                   kFffd + kFffd + kFffd},
        DecodeCase{"aboveMax", "\xF4\x90\x80\x80",
                   {{kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}, {kBad, 1, false}}, kFffd + kFffd + kFffd + kFffd},
        DecodeCase{"newLeadInsideSequence", "\xE2\xC3\xA9", {{kBad, 1, false}, {0xE9, 2, true}}, kFffd + "\xC3\xA9"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Encoding, WritesEachLengthAndReplacesWhatIsNoCodePoint) {
  struct Case {
    char32_t code;
    std::string bytes;
  };
  const Case cases[] = {
      {0x00, std::string(1, '\0')}, {0x7F, "\x7F"},        {0x80, "\xC2\x80"},         {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},      {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, kFffd},              {0xDFFF, kFffd},         {0x110000, kFffd},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8FromCodePoint(c.code), c.bytes) << std::hex << static_cast<std::uint32_t>(c.code);
    std::string appended = "x";
    appendUtf8(appended, c.code);
    EXPECT_EQ(appended, "x" + c.bytes);
  }
}

TEST(Utf8Cutting, NeverCutsInsideASequence) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, é, €, 😀: 1 + 2 + 3 + 4 bytes
  struct Case {
    std::size_t limit;
    std::string codePoints;  // firstCodePoints(text, limit)
    std::string withinBytes;  // utf8PrefixWithin(text, limit)
  };
  const Case cases[] = {
      {0, "", ""},
      {1, "a", "a"},
      {2, "a\xC3\xA9", "a"},
      {3, "a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9"},
      {5, text, "a\xC3\xA9"},
      {6, text, "a\xC3\xA9\xE2\x82\xAC"},
      {9, text, "a\xC3\xA9\xE2\x82\xAC"},
      {10, text, text},
      {99, text, text},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(firstCodePoints(text, c.limit), c.codePoints) << c.limit;
    EXPECT_EQ(utf8PrefixWithin(text, c.limit), c.withinBytes) << c.limit;
  }
  // An ill-formed subpart is a unit too.
  EXPECT_EQ(utf8PrefixWithin("ab\xE2\x82", 3), "ab");
  EXPECT_EQ(firstCodePoints("\xE2\x82x", 1), "\xE2\x82");
}

}  // namespace
}  // namespace korvel::text

namespace korvel::text {
namespace {

TEST(Utf8Replacement, EachMaximalIllFormedPartBecomesOneReplacementCharacter) {
  struct Case {
    std::string bytes;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"x\xE2\x82", "x\xEF\xBF\xBD"},                      // a sequence cut short: one replacement
      {"\xE2\x82" "a", "\xEF\xBF\xBD" "a"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},            // overlong: two ill-formed bytes
      {"ok\xED\xA0\x80", "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validUtf8(c.bytes), c.want);
    EXPECT_TRUE(isValidUtf8(validUtf8(c.bytes)));
  }
}

}  // namespace
}  // namespace korvel::text
