/*
 * Checks how a relay routing rule is read from loose JSON, written back and copied with another
 * destination. The rule tests start from fromJson, and the later ones hand its result to toJson or
 * copyWith, so a change in reading can also fail the writing and copying tests. Their expected
 * values pin down which fallback applies to an unknown word and which to an absent key.
 */
#include "app/models/relay_routing_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

TEST(RelayRuleAction, OnlyTheExactWordDirectIsDirect) {
  EXPECT_EQ(relayRuleActionFromWire("direct"), RelayRuleAction::direct);
  // The word is matched as it stands, without trimming or case folding. Relay is the fallback for
  // other words, for empty text and for no value.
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
  // The destination fallback depends on whether the key is present. Without destination_type it
  // follows the action, so {"action":"direct"} gives direct and {} gives relay. With the key
  // present but unknown, as "elsewhere", it is relay even beside a direct action. The target word
  // is case-sensitive: "IP" is not ip and falls back to domain.
  const std::vector<Case> cases = {
      {R"({})", RelayRuleTargetType::domain, RelayRuleAction::relay, RelayRuleDestinationType::relay},
      {R"({"target_type":"ip","action":"direct"})", RelayRuleTargetType::ip, RelayRuleAction::direct,
       RelayRuleDestinationType::direct},
      {R"({"target_type":"app","action":"relay","destination_type":"service"})", RelayRuleTargetType::app,
       RelayRuleAction::relay, RelayRuleDestinationType::service},
      {R"({"target_type":"IP","action":"direct","destination_type":"elsewhere"})", RelayRuleTargetType::domain,
       RelayRuleAction::direct, RelayRuleDestinationType::relay},
      {R"({"action":"direct"})", RelayRuleTargetType::domain, RelayRuleAction::direct,
       RelayRuleDestinationType::direct},
      // A destination type sent as null is sent: relay, whatever the action.
      {R"({"action":"direct","destination_type":null})", RelayRuleTargetType::domain, RelayRuleAction::direct,
       RelayRuleDestinationType::relay},
      {R"({"action":"relay","destination_type":"other"})", RelayRuleTargetType::domain, RelayRuleAction::relay,
       RelayRuleDestinationType::relay},
  };
  for (const Case& c : cases) {
    const RelayRoutingRule rule = RelayRoutingRule::fromJson(json::parse(c.json).value());
    EXPECT_EQ(rule.targetType, c.target) << c.json;
    EXPECT_EQ(rule.action, c.action) << c.json;
    EXPECT_EQ(rule.destinationType, c.destination) << c.json;
  }
}

TEST(RelayRoutingRule, ReadsIdsAsText) {
  // Numbers are accepted as ids and become their text, 17 turning into "17".
  const RelayRoutingRule rule = RelayRoutingRule::fromJson(
      json::parse(R"({"id":17,"service_id":"svc-1","target":"example.com","destination_service_id":42})").value());
  EXPECT_EQ(rule.id, "17");
  EXPECT_EQ(rule.serviceId, "svc-1");
  EXPECT_EQ(rule.target, "example.com");
  EXPECT_EQ(rule.destinationServiceId, std::optional<std::string>("42"));
  // The two ids differ when absent: the rule's own id becomes empty text, while the destination
  // service stays unset.
  const RelayRoutingRule bare = RelayRoutingRule::fromJson(json::parse("{}").value());
  EXPECT_EQ(bare.id, "");
  EXPECT_EQ(bare.destinationServiceId, std::nullopt);
}

TEST(RelayRoutingRule, WritesItsMembersInOrderWithoutTheServiceId) {
  struct Case {
    const char* read;
    const char* written;
  };
  // The first case reads a number id and no destination_type, yet writes the id as text and the
  // destination as "direct", the value that reading derived from the action. The service_id is
  // read but not written, so a rule read back from its own output has lost it.
  const Case cases[] = {
      {R"({"id":42,"service_id":"7","target_type":"ip","target":"10.0.0.0/8","action":"direct"})",
       R"({"id":"42","target":"10.0.0.0/8","target_type":"ip","action":"direct","destination_type":"direct"})"},
      {R"({"id":"r1","target":"a.example","destination_type":"service","destination_service_id":"9"})",
       R"({"id":"r1","target":"a.example","target_type":"domain","action":"relay","destination_type":"service",)"
       R"("destination_service_id":"9"})"},
      // An empty destination service is not written.
      {R"({"id":"r2","target":"x","target_type":"app","destination_service_id":""})",
       R"({"id":"r2","target":"x","target_type":"app","action":"relay","destination_type":"relay"})"},
  };
  for (const Case& c : cases) {
    const json::Json written = RelayRoutingRule::fromJson(json::parse(c.read).value()).toJson();
    // Both sides pass through dump, so the spacing of the expected literal does not matter.
    EXPECT_EQ(written.dump(), json::parse(c.written).value().dump()) << c.read;
  }
}

TEST(RelayRoutingRule, CopyWithKeepsTheOldServiceUnlessOneIsGiven) {
  const RelayRoutingRule rule = RelayRoutingRule::fromJson(
      json::parse(R"({"id":"r","service_id":"1","target":"t","action":"direct","destination_type":"service",
                      "destination_service_id":"9"})")
          .value());
  // Only the destination type is replaced here. The old service id "9" stays although the
  // destination is now direct, so the presence of an id does not show that the destination is a
  // service.
  const RelayRoutingRule direct = rule.copyWith(RelayRuleDestinationType::direct);
  EXPECT_EQ(direct.destinationType, RelayRuleDestinationType::direct);
  EXPECT_EQ(direct.destinationServiceId, std::optional<std::string>("9"));
  EXPECT_EQ(direct.id, "r");
  EXPECT_EQ(direct.serviceId, "1");
  EXPECT_EQ(direct.action, RelayRuleAction::direct);
  EXPECT_EQ(rule.copyWith(RelayRuleDestinationType::service, "5").destinationServiceId, std::optional<std::string>("5"));
}

}  // namespace
}  // namespace korvel::app
