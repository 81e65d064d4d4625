#pragma once

// RelayRoutingRule: one routing rule of a service's relay add-on: a target (a domain, an IP
// address or network, or an application) that goes directly, through the relay, or through
// another service of the account. The backend keeps the rules; the split tunnelling page
// edits them and the application route presets read them.
//
//   RelayRoutingRule rule = RelayRoutingRule::fromJson(object);
//   if (rule.action == RelayRuleAction::direct) ...
//   body["target_type"] = wireName(rule.targetType);

#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

enum class RelayRuleAction { direct, relay };
enum class RelayRuleTargetType { domain, ip, app };
enum class RelayRuleDestinationType { relay, direct, service };

// `direct` for exactly "direct"; `relay` for every other text and for none.
RelayRuleAction relayRuleActionFromWire(std::optional<std::string_view> wire);

// The wire names: "direct", "relay"; "domain", "ip", "app"; "relay", "direct", "service".
std::string_view wireName(RelayRuleAction action);
std::string_view wireName(RelayRuleTargetType type);
std::string_view wireName(RelayRuleDestinationType type);

// The log form: "RelayRuleAction.direct", "RelayRuleAction.relay".
std::string toString(RelayRuleAction action);

struct RelayRoutingRule {
  std::string id;
  std::string serviceId;
  std::string target;
  RelayRuleTargetType targetType = RelayRuleTargetType::domain;
  RelayRuleAction action = RelayRuleAction::relay;
  RelayRuleDestinationType destinationType = RelayRuleDestinationType::relay;
  std::optional<std::string> destinationServiceId;

  // "id", "service_id", "target" as text (empty when absent); "target_type" "ip" or "app",
  // else domain; "action" through relayRuleActionFromWire; "destination_type" "direct" or
  // "service", else relay, and when absent direct for a direct rule and relay otherwise;
  // "destination_service_id" as text when present. Never throws for an object.
  static RelayRoutingRule fromJson(const json::Json& object);
  // "id", "target", "target_type", "action", "destination_type", then
  // "destination_service_id" only when it is set and not empty. "service_id" is not written
  // (the copy kept on the device adds it).
  json::Json toJson() const;
  // The same rule with another destination; the destination service id stays when none is
  // given.
  RelayRoutingRule copyWith(RelayRuleDestinationType destination,
                            std::optional<std::string> destinationService = std::nullopt) const;

  friend bool operator==(const RelayRoutingRule&, const RelayRoutingRule&) = default;
};

}  // namespace korvel::app
