#pragma once

// ResolvedSplitTunnelRule: one domain or address rule of a split tunnel as the engine
// configuration takes it: the target and the proxy link of the exit its traffic leaves
// through (none: it goes out directly).

#include <optional>
#include <string>

#include "app/models/relay_routing_rule.h"

namespace korvel::app {

struct ResolvedSplitTunnelRule {
  std::string target;
  // domain or ip; application rules are never resolved.
  RelayRuleTargetType targetType = RelayRuleTargetType::domain;
  std::optional<std::string> exitLink;

  friend bool operator==(const ResolvedSplitTunnelRule&, const ResolvedSplitTunnelRule&) = default;
};

}  // namespace korvel::app
