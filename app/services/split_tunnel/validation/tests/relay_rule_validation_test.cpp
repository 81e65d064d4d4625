// The targets of a relay routing rule: what is accepted, in which canonical form, with which
// error key otherwise, and which two targets are the same.

#include "app/services/split_tunnel/validation/relay_rule_validation.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

constexpr const char* kEmpty = "relay_rule_error_empty";
constexpr const char* kInvalid = "relay_rule_error_invalid";

struct Case {
  std::string target;
  // The stored form of a valid target; empty for an invalid one.
  std::string normalized;
  std::optional<RelayRuleTargetType> type;
  const char* errorKey = "";
};

TEST(RelayRuleValidationTest, TargetsValidateToTheirStoredForm) {
  using T = RelayRuleTargetType;
  const std::string label63(63, 'a');
  const std::string name253 = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                              std::string(61, 'd');  // 253 characters
  const Case cases[] = {
      {"", "", std::nullopt, kEmpty},
      {"   ", "", std::nullopt, kEmpty},
      // Domains: a URL or a port gives its host, lower-cased.
      {"scheme://Example.COM/", "example.com", T::domain},
      {"https://www.example.com:8443/", "www.example.com", T::domain},
      {"example.com.", "example.com", T::domain},
      {"example.com./ ", "example.com", T::domain},
      {"example.com:8443", "example.com", T::domain},
      {"example.com/news", "", std::nullopt, kInvalid},
      {"example.com/news/today", "example.com", T::domain},
      {"*.example.com", "*.example.com", T::domain},
      {"*.com", "*.com", T::domain},
      {".example.com", "", std::nullopt, kInvalid},
      {"a.b", "", std::nullopt, kInvalid},
      {"localhost", "", std::nullopt, kInvalid},
      {"-a.example.com", "", std::nullopt, kInvalid},
      {"a-.example.com", "", std::nullopt, kInvalid},
      {"example.123", "", std::nullopt, kInvalid},
      {"example.xn--p1ai", "", std::nullopt, kInvalid},
      {"b\xC3\xBC\x63her.example", "", std::nullopt, kInvalid},
      {label63 + ".example", label63 + ".example", T::domain},
      {label63 + "a.example", "", std::nullopt, kInvalid},
      {name253, name253, T::domain},
      {"a" + name253, "", std::nullopt, kInvalid},
      // Addresses: as written.
      {"10.1.2.3", "10.1.2.3", T::ip},
      {"[2001:db8::1]:443", "2001:db8::1", T::ip},
      {"[2001:db8::1", "2001:db8::1", T::ip},
      {"2001:DB8::1", "2001:DB8::1", T::ip},
      {"192.0.2.1:80", "192.0.2.1", T::ip},
      {"http://192.0.2.1/", "192.0.2.1", T::ip},
      // Networks: host bits cleared, prefix plain.
      {"192.168.1.77/24", "192.168.1.0/24", T::ip},
      {"10.0.0.0/08", "10.0.0.0/8", T::ip},
      {"10.0.0.0 / +8", "10.0.0.0/8", T::ip},
      {"2001:db8::1/32", "2001:db8::/32", T::ip},
      {"[2001:db8::1]/32", "2001:db8::/32", T::ip},
      {"0.0.0.0/0", "0.0.0.0/0", T::ip},
      {"10.1.2.3/33", "", std::nullopt, kInvalid},
      {"2001:db8::/129", "", std::nullopt, kInvalid},
      {"10.0.0.0/-1", "", std::nullopt, kInvalid},
      {"10.0.0.0/x", "", std::nullopt, kInvalid},
      {"example.com/8", "", std::nullopt, kInvalid},
  };
  for (const Case& c : cases) {
    const RelayRuleValidation v = RelayRoutingRuleValidator::validate(c.target);
    const bool valid = c.type.has_value();
    EXPECT_EQ(v.isValid, valid) << c.target;
    EXPECT_EQ(v.targetType, c.type) << c.target;
    EXPECT_EQ(v.normalized, valid ? std::optional<std::string>(c.normalized) : std::nullopt) << c.target;
    EXPECT_EQ(v.errorKey, c.errorKey) << c.target;
  }
}

TEST(RelayRuleValidationTest, NetworksOfIpTargetsAndSameness) {
  const std::pair<const char*, std::optional<std::string>> networks[] = {
      {"10.1.2.3", "10.1.2.3/32"}, {"10.1.2.77/24", "10.1.2.0/24"}, {"[2001:db8::1]:443", "2001:db8::1/128"},
      {"example.com", std::nullopt}, {"10.1.2.3/33", std::nullopt}};
  for (const auto& [target, network] : networks) {
    EXPECT_EQ(RelayRoutingRuleValidator::canonicalCidr(target), network) << target;
  }
  struct Same {
    const char* a;
    const char* b;
    bool same;
  };
  const Same cases[] = {
      {"10.1.2.3", "10.1.2.3/32", true},
      {"10.1.2.0/24", "10.1.2.77/24", true},
      {"10.1.2.0/24", "10.1.2.0/25", false},
      {"Example.com", "  example.com ", true},
      {"example.com", "*.example.com", false},
      {"https://example.com/", "example.com", false},
  };
  for (const Same& c : cases) EXPECT_EQ(RelayRoutingRuleValidator::sameTarget(c.a, c.b), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace korvel::app
