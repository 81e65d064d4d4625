#include "lib/text/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::text {
namespace {

TEST(AsciiCaseTest, ChangesOnlyAsciiLetters) {
  struct Case {
    std::string text;
    std::string lower;
    std::string upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Korvel-VPN_2.0", "korvel-vpn_2.0", "KORVEL-VPN_2.0"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of A-Z and a-z
      // UTF-8 letters stay as they are, byte for byte.
      {"\xC3\x89t\xC3\xA9 \xD0\x9F\xD1\x80", "\xC3\x89t\xC3\xA9 \xD0\x9F\xD1\x80", "\xC3\x89T\xC3\xA9 \xD0\x9F\xD1\x80"},
      {"I\xC4\xB1", "i\xC4\xB1", "I\xC4\xB1"},
      {std::string("a\0B", 3), std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asciiLower(c.text), c.lower) << c.text;
    EXPECT_EQ(asciiUpper(c.text), c.upper) << c.text;
  }
}

TEST(AsciiCaseTest, ComparesIgnoringAsciiCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", true},
      {"", "", true},
      {"abc", "abcd", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit but are no letters
      {"\xC3\x89", "\xC3\xA9", false},
  };
  for (const Case& c : cases) EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  EXPECT_TRUE(startsWithIgnoringAsciiCase("HTTPS://x", "https://"));
  EXPECT_FALSE(startsWithIgnoringAsciiCase("http", "https"));
}

}  // namespace
}  // namespace korvel::text
