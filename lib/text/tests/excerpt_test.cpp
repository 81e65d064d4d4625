#include "lib/text/excerpt.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/text/utf8.h"

namespace korvel::text {
namespace {

TEST(ExcerptTest, ShortTextsStandLongOnesAreCutBetweenSequences) {
  const struct {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
  } cases[] = {
      {"", 8, ""},
      {"12345678", 8, "12345678"},
      {"123456789", 8, "12345678\u2026 (9 bytes)"},
      // "é" takes two bytes: a cut that would split it keeps it out whole.
      {"1234567\xC3\xA9xyz", 8, "1234567\u2026 (12 bytes)"},
      // A four-byte sequence at the very start: nothing of it fits in three bytes.
      {"\xF0\x9F\x98\x80zzzz", 3, "\u2026 (8 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(excerpt(c.text, c.maxBytes), c.expected) << c.text;
}

TEST(ExcerptTest, AHugeTextGivesALineOfValidUtf8) {
  std::string huge;
  while (huge.size() < (1u << 20)) huge += "\xE2\x82\xAC";  // euro signs
  const std::string out = excerpt(huge);
  EXPECT_LE(out.size(), kExcerptBytes + 32);
  EXPECT_TRUE(isValidUtf8(out));
  EXPECT_NE(out.find(" (" + std::to_string(huge.size()) + " bytes)"), std::string::npos) << out;
}

}  // namespace
}  // namespace korvel::text
