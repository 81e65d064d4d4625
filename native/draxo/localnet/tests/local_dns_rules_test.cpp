#include "native/draxo/localnet/local_dns_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::core::localnet {
namespace {

std::string rule(const std::string& domain, const std::string& resolvers) {
  return R"({"domain":")" + domain + R"(","resolvers":[)" + resolvers + "]}";
}

struct RulesCase {
  std::string label;
  std::string raw;
  std::string error;  // empty: accepted
};

class ParseOverridesTest : public ::testing::TestWithParam<RulesCase> {};

TEST_P(ParseOverridesTest, Checks) {
  const RulesCase& c = GetParam();
  auto parsed = parseLocalDNSOverrides(c.raw);
  if (c.error.empty()) {
    EXPECT_TRUE(parsed.ok()) << parsed.error();
  } else {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message(), c.error);
  }
}

std::string manyRules(int count) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += rule("d" + std::to_string(i) + ".lan", R"("192.168.1.1")");
  }
  return out + "]";
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParseOverridesTest,
    ::testing::Values(
        RulesCase{"empty", "", ""}, RulesCase{"empty_list", "[]", ""},
        RulesCase{"plain", "[" + rule("corp.lan", R"("192.168.1.53")") + "]", ""},
        RulesCase{"three", "[" + rule("corp.lan", R"("10.0.0.1","10.0.0.2","172.16.0.3")") + "]", ""},
        RulesCase{"sixteen", manyRules(16), ""},
        RulesCase{"seventeen", manyRules(17), "invalid local DNS rules"},
        RulesCase{"object", R"({"domain":"corp.lan"})", "invalid local DNS rules"},
        RulesCase{"not_json", "[", "invalid local DNS rules"},
        RulesCase{"null", "null", "invalid local DNS rules"},
        RulesCase{"item_not_object", R"(["corp.lan"])", "invalid local DNS rules"},
        RulesCase{"resolver_not_text", R"([{"domain":"corp.lan","resolvers":[1]}])", "invalid local DNS rules"},
        RulesCase{"too_large", "[" + rule("corp.lan", R"("10.0.0.1")") + std::string(16384, ' ') + "]",
                  "invalid local DNS rules"},
        RulesCase{"single_label", "[" + rule("corp", R"("10.0.0.1")") + "]", "invalid local DNS domain"},
        RulesCase{"repeated",
                  "[" + rule("corp.lan", R"("10.0.0.1")") + "," + rule("Corp.LAN.", R"("10.0.0.2")") + "]",
                  "invalid local DNS domain"},
        RulesCase{"long_domain", "[" + rule(std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                                std::string(63, 'c') + "." + std::string(63, 'd'),
                                            R"("10.0.0.1")") + "]",
                  "invalid local DNS domain"},
        RulesCase{"ip_domain", "[" + rule("10.0.0.1", R"("10.0.0.1")") + "]", "IP is not a DNS domain"},
        RulesCase{"hyphen_label", "[" + rule("-corp.lan", R"("10.0.0.1")") + "]", "invalid local DNS label"},
        RulesCase{"underscore_label", "[" + rule("my_corp.lan", R"("10.0.0.1")") + "]", "invalid local DNS label"},
        RulesCase{"empty_label", "[" + rule("corp..lan", R"("10.0.0.1")") + "]", "invalid local DNS label"},
        RulesCase{"no_resolver", "[" + rule("corp.lan", "") + "]", "invalid local DNS resolvers"},
        RulesCase{"four_resolvers", "[" + rule("corp.lan", R"("10.0.0.1","10.0.0.2","10.0.0.3","10.0.0.4")") + "]",
                  "invalid local DNS resolvers"},
        RulesCase{"public_resolver", "[" + rule("corp.lan", R"("8.8.8.8")") + "]",
                  "local DNS requires private IPv4 resolvers"},
        RulesCase{"v6_resolver", "[" + rule("corp.lan", R"("::1")") + "]", "local DNS requires private IPv4 resolvers"},
        RulesCase{"mapped_resolver", "[" + rule("corp.lan", R"("::ffff:192.168.1.1")") + "]",
                  "local DNS requires private IPv4 resolvers"},
        RulesCase{"resolver_with_port", "[" + rule("corp.lan", R"("192.168.1.1:53")") + "]",
                  "local DNS requires private IPv4 resolvers"},
        RulesCase{"tunnel_resolver", "[" + rule("corp.lan", R"("10.203.0.1")") + "]",
                  "local DNS requires private IPv4 resolvers"}),
    [](const ::testing::TestParamInfo<RulesCase>& info) { return info.param.label; });

TEST(ParseOverridesTest, NormalisesDomainsAndKeepsOrder) {
  auto parsed = parseLocalDNSOverrides(R"([{"domain":" Corp.LAN. ","resolvers":["192.168.1.53","10.0.0.2"],"note":1},)"
                                       R"({"domain":"a.lan.example","resolvers":["10.1.1.1"]}])");
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0], (localDNSRule{"corp.lan", {"192.168.1.53", "10.0.0.2"}}));
  EXPECT_EQ((*parsed)[1], (localDNSRule{"a.lan.example", {"10.1.1.1"}}));
}

}  // namespace
}  // namespace korvel::core::localnet
