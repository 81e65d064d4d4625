#pragma once

// The split tunnelling page's protocol plan: with the protocol the user selected (none while
// a split tunnel already runs), whether the split keeps it, switches away from it (the page
// asks before it connects) or cannot start at all.
//
//   SplitTunnelProtocolPlan plan = planSplitTunnelProtocol(VPNProtocolType::vless, rules,
//                                                          MyVPN::draxoExclusionServiceId(), services);
//   if (plan.outcome == SplitTunnelProtocolOutcome::switchesProtocol) askFirst(*plan.exitKind);

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

enum class SplitTunnelProtocolOutcome {
  // Every exit's kind is the selected protocol, or no protocol is selected.
  keepsProtocol,
  // A protocol is selected and some exit's kind differs from it.
  switchesProtocol,
  // There is no exit, or an exit offers no exit kind.
  unavailable,
};

struct SplitTunnelProtocolPlan {
  SplitTunnelProtocolOutcome outcome = SplitTunnelProtocolOutcome::unavailable;
  // The protocol the plan was made for.
  std::optional<VPNProtocolType> protocol;
  // The first kind that differs from the protocol when the outcome switches, else the first
  // exit's kind; none when unavailable.
  std::optional<VPNProtocolType> exitKind;
};

// The exits are those of the split connect (the first service alone when the rules name
// none), the first service leading; a listed exit that is not among the services is skipped.
// `exclusionServiceId` is not used on this platform.
SplitTunnelProtocolPlan planSplitTunnelProtocol(std::optional<VPNProtocolType> selected,
                                                const std::vector<RelayRoutingRule>& rules,
                                                const std::optional<std::string>& exclusionServiceId,
                                                const ActiveServiceList& services);

}  // namespace korvel::app
