#include "app/models/relay_routing_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(RelayRuleAction, OnlyTheExactWordDirectIsDirect) {
  EXPECT_EQ(relayRuleActionFromWire("direct"), RelayRuleAction::direct);
  for (std::optional<std::string_view> wire :
       std::vector<std::optional<std::string_view>>{"DIRECT", " direct", "relay", "", std::nullopt}) {
    EXPECT_EQ(relayRuleActionFromWire(wire), RelayRuleAction::relay) << wire.value_or("<none>");
  }
  EXPECT_EQ(toString(RelayRuleAction::direct), "RelayRuleAction.direct");
  EXPECT_EQ(toString(RelayRuleAction::relay), "RelayRuleAction.relay");
}

TEST(RelayRoutingRule, ReadsKindsWithTheirFallbacks) {
  struct Case {
    const char* json;
    RelayRuleTargetType target;
    RelayRuleAction action;
    RelayRuleDestinationType destination;
  };
  const std::vector<Case> cases = {
      {R"({})", RelayRuleTargetType::domain, RelayRuleAction::relay, RelayRuleDestinationType::relay},
      {R"({"target_type":"ip","action":"direct"})", RelayRuleTargetType::ip, RelayRuleAction::direct,
       RelayRuleDestinationType::direct},
      {R"({"target_type":"app","action":"relay","destination_type":"service"})", RelayRuleTargetType::app,
       RelayRuleAction::relay, RelayRuleDestinationType::service},
      {R"({"target_type":"IP","action":"direct","destination_type":"elsewhere"})", RelayRuleTargetType::domain,
       RelayRuleAction::direct, RelayRuleDestinationType::relay},
      {R"({"action":"direct","destination_type":null})", RelayRuleTargetType::domain, RelayRuleAction::direct,
       RelayRuleDestinationType::direct},
  };
  for (const Case& c : cases) {
    const RelayRoutingRule rule = RelayRoutingRule::fromJson(json::parse(c.json).value());
    EXPECT_EQ(rule.targetType, c.target) << c.json;
    EXPECT_EQ(rule.action, c.action) << c.json;
    EXPECT_EQ(rule.destinationType, c.destination) << c.json;
  }
}

TEST(RelayRoutingRule, ReadsIdsAsText) {
  const RelayRoutingRule rule = RelayRoutingRule::fromJson(
      json::parse(R"({"id":17,"service_id":"svc-1","target":"example.com","destination_service_id":42})").value());
  EXPECT_EQ(rule.id, "17");
  EXPECT_EQ(rule.serviceId, "svc-1");
  EXPECT_EQ(rule.target, "example.com");
  EXPECT_EQ(rule.destinationServiceId, std::optional<std::string>("42"));
  const RelayRoutingRule bare = RelayRoutingRule::fromJson(json::parse("{}").value());
  EXPECT_EQ(bare.id, "");
  EXPECT_EQ(bare.destinationServiceId, std::nullopt);
}

}  // namespace
}  // namespace korvel::app
