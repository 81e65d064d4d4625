#pragma once

// The targets of a relay routing rule: a domain pattern (its last label 2 to 63 letters, an
// optional leading "*." kept), an IP address (kept as written) or an IP network (host bits
// cleared). A URL or a host with a port gives its host. Differs on purpose from the location
// split's targets (split_target_validation.h): the two are used by different pages.
//
//   RelayRuleValidation v = RelayRoutingRuleValidator::validate("https://Example.COM/");
//   // v.isValid, v.targetType == RelayRuleTargetType::domain, *v.normalized == "example.com"
//   RelayRoutingRuleValidator::sameTarget("10.1.2.3", "10.1.2.3/32");   // true
//
// Never gives `app` targets.

#include <optional>
#include <string>
#include <string_view>

#include "app/models/relay_routing_rule.h"

namespace korvel::app {

struct RelayRuleValidation {
  bool isValid = false;
  // domain or ip when valid.
  std::optional<RelayRuleTargetType> targetType;
  // The target as the rule stores it, when valid.
  std::optional<std::string> normalized;
  // "relay_rule_error_empty" or "relay_rule_error_invalid" when invalid; empty when valid.
  std::string errorKey;

  static const RelayRuleValidation& empty();
  static const RelayRuleValidation& invalid();
};

class RelayRoutingRuleValidator {
 public:
  static RelayRuleValidation validate(std::string_view target);
  // Two networks (or addresses) are the same when their canonical networks are equal; anything
  // else when the texts, trimmed and lower-cased, are equal.
  static bool sameTarget(std::string_view a, std::string_view b);
  // The network of a valid ip target (a single address with /32 or /128); none otherwise.
  static std::optional<std::string> canonicalCidr(std::string_view target);
};

}  // namespace korvel::app
