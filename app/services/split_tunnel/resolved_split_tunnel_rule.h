#pragma once

// ResolvedSplitTunnelRule: one domain or address rule of a split tunnel as the engine
// document takes it: the target (already validated and in canonical form), its kind, and
// the client link of the exit its traffic leaves through (none: it goes out directly).

#include <optional>
#include <string>

#include "app/models/relay_routing_rule.h"

namespace korvel::app {

struct ResolvedSplitTunnelRule {
  std::string target;
  // domain or ip; application rules are never resolved.
  RelayRuleTargetType targetType = RelayRuleTargetType::domain;
  std::optional<std::string> exitUrl;

  friend bool operator==(const ResolvedSplitTunnelRule&, const ResolvedSplitTunnelRule&) = default;
};

}  // namespace korvel::app
