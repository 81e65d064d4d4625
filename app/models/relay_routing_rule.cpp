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
  // A destination type sent as null is a sent value (relay), unlike an absent one.
  if (const auto destination = object.find("destination_type"); destination != object.end()) {
    const std::string wire = destination->is_null() ? std::string() : json::valueText(*destination);
    rule.destinationType = wire == "direct"    ? RelayRuleDestinationType::direct
                           : wire == "service" ? RelayRuleDestinationType::service
                                               : RelayRuleDestinationType::relay;
  } else {
    rule.destinationType =
        rule.action == RelayRuleAction::direct ? RelayRuleDestinationType::direct : RelayRuleDestinationType::relay;
  }
  rule.destinationServiceId = textOf(object, "destination_service_id");
  return rule;
}

json::Json RelayRoutingRule::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["target"] = target;
  out["target_type"] = std::string(wireName(targetType));
  out["action"] = std::string(wireName(action));
  out["destination_type"] = std::string(wireName(destinationType));
  if (destinationServiceId && !destinationServiceId->empty()) out["destination_service_id"] = *destinationServiceId;
  return out;
}

RelayRoutingRule RelayRoutingRule::copyWith(RelayRuleDestinationType destination,
                                            std::optional<std::string> destinationService) const {
  RelayRoutingRule copy = *this;
  copy.destinationType = destination;
  if (destinationService) copy.destinationServiceId = std::move(destinationService);
  return copy;
}

}  // namespace korvel::app
