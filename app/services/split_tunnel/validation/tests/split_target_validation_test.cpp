// The targets of a location split preset: what each text normalises to, whether it is a target
// at all, and whether it is a network (and which).

#include "app/services/split_tunnel/validation/split_target_validation.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

struct Case {
  std::string raw;
  std::string normalized;
  bool valid;
  bool network;
  // The canonical network of a network target.
  std::string canonical = "";
};

TEST(SplitTargetValidationTest, TargetsNormaliseValidateAndClassify) {
  const std::string label63(63, 'a');
  const std::string name253 = std::string(61, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                              std::string(63, 'd');  // 253 characters
  const Case cases[] = {
      // Domain names.
      {"  Example.COM. ", "example.com", true, false},
      {"example.com...", "example.com", true, false},
      {".example.com", "example.com", true, false},
      {"*.example.com", "example.com", true, false},
      {"*.*.example.com", "*.example.com", true, false},
      {".local", "*.local", true, false},
      {"*.local", "*.local", true, false},
      {"*", "*", false, false},
      {"..example.com", "..example.com", false, false},
      {"localhost", "localhost", false, false},
      {label63 + ".example", label63 + ".example", true, false},
      {label63 + "a.example", label63 + "a.example", false, false},
      {"-a.example", "-a.example", false, false},
      {"a-.example", "a-.example", false, false},
      {"a_b.example", "a_b.example", false, false},
      {"b\xC3\xBC\x63her.example", "b\xC3\xBC\x63her.example", false, false},
      {"xn--bcher-kva.example", "xn--bcher-kva.example", true, false},
      {name253, name253, true, false},
      {"a" + name253, "a" + name253, false, false},
      // Dotted numbers that are no address are domain names.
      {"1.2.3", "1.2.3", true, false},
      {"1.2.3.256", "1.2.3.256", true, false},
      // Addresses: kept as written, brackets dropped.
      {"192.0.2.7", "192.0.2.7", true, true, "192.0.2.7/32"},
      {"[192.0.2.7]", "192.0.2.7", true, true, "192.0.2.7/32"},
      {"[2001:db8::1]", "2001:db8::1", true, true, "2001:db8::1/128"},
      {"2001:DB8:0:0::1", "2001:db8:0:0::1", true, true, "2001:db8::1/128"},
      {"::1", "::1", true, true, "::1/128"},
      {"[]", "[]", false, false},
      // Networks: host bits cleared, prefix written plainly.
      {"10.1.2.3/8", "10.0.0.0/8", true, true, "10.0.0.0/8"},
      {" 10.1.2.3 / 8 ", "10.0.0.0/8", true, true, "10.0.0.0/8"},
      {"10.0.0.0/08", "10.0.0.0/8", true, true, "10.0.0.0/8"},
      {"[2001:db8::1]/64", "2001:db8::/64", true, true, "2001:db8::/64"},
      {"192.168.77.1/21", "192.168.72.0/21", true, true, "192.168.72.0/21"},
      {"0.0.0.0/0", "0.0.0.0/0", true, true, "0.0.0.0/0"},
      {"::/0", "::/0", true, true, "::/0"},
      {"10.0.0.0/33", "10.0.0.0/33", false, false},
      {"10.0.0.0/-1", "10.0.0.0/-1", false, false},
      {"10.0.0.0/", "10.0.0.0/", false, false},
      {"/8", "/8", false, false},
      {"10.0.0.0/8/9", "10.0.0.0/8/9", false, false},
      {"2001:db8::/129", "2001:db8::/129", false, false},
      // Ports, URLs and paths are no targets.
      {"example.com:443", "example.com:443", false, false},
      {"192.0.2.7:443", "192.0.2.7:443", false, false},
      {"[2001:db8::1]:443", "[2001:db8::1]:443", false, false},
      {"HTTPS://Example.com/Path", "https://example.com/path", false, false},
      {"example.com/news", "example.com/news", false, false},
      // Nothing.
      {"", "", false, false},
      {".", "", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeTarget(c.raw), c.normalized) << c.raw;
    EXPECT_EQ(isValidTarget(c.raw), c.valid) << c.raw;
    EXPECT_EQ(isNetworkTarget(c.raw), c.network) << c.raw;
    if (c.network) {
      EXPECT_EQ(canonicalNetwork(c.raw), c.canonical) << c.raw;
    }
  }
}

TEST(SplitTargetValidationTest, BracketsComeOffOnlyAroundSomething) {
  const std::pair<const char*, const char*> cases[] = {
      {" [2001:db8::1] ", "2001:db8::1"}, {"[ 192.0.2.1 ]", "192.0.2.1"}, {"[]", "[]"},
      {"[2001:db8::1]:443", "[2001:db8::1]:443"}, {"a.example", "a.example"}};
  for (const auto& [raw, stripped] : cases) EXPECT_EQ(stripIpBrackets(raw), stripped) << raw;
}

TEST(SplitTargetValidationTest, AListSplitsIntoNetworksAndDomainsOnce) {
  const SplitTargets split = splitTargets(
      {"10.1.2.3/8", "10.0.0.0/8", "192.0.2.7", "Bank.Example.", "bank.example", "not a target", "1.2.3",
       "10.0.0.0/33", "*.local", "[2001:db8::5]"});
  EXPECT_EQ(split.networks, (std::vector<std::string>{"10.0.0.0/8", "192.0.2.7/32", "2001:db8::5/128"}));
  EXPECT_EQ(split.domains, (std::vector<std::string>{"bank.example", "1.2.3", "*.local"}));
}

}  // namespace
}  // namespace korvel::app
