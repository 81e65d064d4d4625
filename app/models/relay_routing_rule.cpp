#include "app/models/relay_routing_rule.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {
namespace {

std::optional<std::string> textOf(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return std::nullopt;
  return json::valueText(*value);
}

}  // namespace

RelayRuleAction relayRuleActionFromWire(std::optional<std::string_view> wire) {
  return wire == "direct" ? RelayRuleAction::direct : RelayRuleAction::relay;
}

std::string_view wireName(RelayRuleAction action) { return action == RelayRuleAction::direct ? "direct" : "relay"; }

std::string_view wireName(RelayRuleTargetType type) {
  switch (type) {
    case RelayRuleTargetType::domain:
      return "domain";
    case RelayRuleTargetType::ip:
      return "ip";
    case RelayRuleTargetType::app:
      return "app";
  }
  return "domain";
}

std::string_view wireName(RelayRuleDestinationType type) {
  switch (type) {
    case RelayRuleDestinationType::relay:
      return "relay";
    case RelayRuleDestinationType::direct:
      return "direct";
    case RelayRuleDestinationType::service:
      return "service";
  }
  return "relay";
}

std::string toString(RelayRuleAction action) { return "RelayRuleAction." + std::string(wireName(action)); }

RelayRoutingRule RelayRoutingRule::fromJson(const json::Json& object) {
  RelayRoutingRule rule;
  rule.id = textOf(object, "id").value_or("");
  rule.serviceId = textOf(object, "service_id").value_or("");
  rule.target = textOf(object, "target").value_or("");
  const std::optional<std::string> target = textOf(object, "target_type");
  rule.targetType = target == "ip"    ? RelayRuleTargetType::ip
                    : target == "app" ? RelayRuleTargetType::app
                                      : RelayRuleTargetType::domain;
  rule.action = relayRuleActionFromWire(textOf(object, "action"));
  if (const std::optional<std::string> destination = textOf(object, "destination_type")) {
    rule.destinationType = *destination == "direct"    ? RelayRuleDestinationType::direct
                           : *destination == "service" ? RelayRuleDestinationType::service
                                                       : RelayRuleDestinationType::relay;
  } else {
    rule.destinationType =
        rule.action == RelayRuleAction::direct ? RelayRuleDestinationType::direct : RelayRuleDestinationType::relay;
  }
  rule.destinationServiceId = textOf(object, "destination_service_id");
  return rule;
}

}  // namespace korvel::app
