#include "lib/text/dns_name.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::text {
namespace {

TEST(DnsNameTest, LabelsFollowTheLettersDigitsHyphenRule) {
  struct Case {
    std::string label;
    bool lowerOnly;
    bool anyCase;
  };
  const Case cases[] = {
      {"a", true, true},
      {"x-1", true, true},
      {std::string(63, 'a'), true, true},
      {std::string(64, 'a'), false, false},
      {"", false, false},
      {"-a", false, false},
      {"a-", false, false},
      {"Edge", false, true},
      {"a_b", false, false},
      {"a*", false, false},
      {"caf\xC3\xA9", false, false},  // no letter outside ASCII
      {std::string("a\0b", 3), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDnsLabel(c.label, DnsLetters::lowerOnly), c.lowerOnly) << c.label;
    EXPECT_EQ(isDnsLabel(c.label, DnsLetters::anyCase), c.anyCase) << c.label;
  }
}

TEST(DnsNameTest, NamesAreDottedLabelsWithinTheLengthBound) {
  // 4 labels of 63 and the dots between them: 255 bytes; less one label's two bytes: 253.
  const std::string label63(63, 'a');
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  ASSERT_EQ(longest.size(), 253u);
  struct Case {
    std::string name;
    std::size_t minLabels;
    bool valid;
  };
  const Case cases[] = {
      {"example.com", 1, true},
      {"example.com", 2, true},
      {"example.com", 3, false},
      {"localhost", 1, true},
      {"localhost", 2, false},
      {longest, 4, true},
      {longest + "b", 1, false},
      {"example.com.", 1, false},
      {".example.com", 1, false},
      {"a..b", 1, false},
      {"", 1, false},
      {"", 0, false},
      {"*.example.com", 1, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isDnsName(c.name, DnsLetters::lowerOnly, c.minLabels), c.valid) << c.name << " " << c.minLabels;
  }
  EXPECT_TRUE(isDnsName("Example.COM", DnsLetters::anyCase));
  EXPECT_FALSE(isDnsName("Example.COM", DnsLetters::lowerOnly));
}

}  // namespace
}  // namespace korvel::text
