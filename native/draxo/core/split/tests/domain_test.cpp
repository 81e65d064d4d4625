#include "native/draxo/core/split/domain.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::split {
namespace {

TEST(NormalizeDomainTest, AcceptsPlainNamesAndLeadingWildcards) {
  const std::string label63(63, 'a');
  // 253 bytes of well-formed name, and one more label character.
  const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
  struct Case {
    std::string entry;
    std::string name;
    bool ok;
  };
  const Case cases[] = {
      {"example.com", "example.com", true},
      {"a-1.example.co", "a-1.example.co", true},
      {"*.example.com", "example.com", true},
      {"*.lan", "lan", true},  // a wildcard over one label is allowed
      {longest, longest, true},
      // Refused, text unchanged.
      {"lan", "lan", false},
      {"Example.com", "Example.com", false},
      {"example.com.", "example.com.", false},
      {"ex_ample.com", "ex_ample.com", false},
      {"-a.com", "-a.com", false},
      {"a..com", "a..com", false},
      {"*", "*", false},
      {"*.", "*.", false},
      {"*.*.example.com", "*.*.example.com", false},
      {"www.*.example.com", "www.*.example.com", false},
      {"*example.com", "*example.com", false},
      {"", "", false},
      // Longer than 253: refused with an empty name, even when well formed.
      {longest + "b", "", false},
      {"*." + longest, "", false},
  };
  for (const Case& c : cases) {
    const NormalizedDomain got = NormalizeDomain(c.entry);
    EXPECT_EQ(got.ok, c.ok) << c.entry;
    EXPECT_EQ(got.name, c.name) << c.entry;
  }
}

}  // namespace
}  // namespace korvel::core::split
