/*
 * Decides whether a split tunnel can keep the selected protocol by collecting the exit kind of the
 * services it would use and comparing them. The plan starts as unavailable and the early returns
 * rely on that default, so another outcome is set only once the kinds are known. The first service
 * is moved to the front beforehand, because the order decides which kind is reported.
 */
#include "app/features/split_tunnel/split_tunnel_protocol_plan.h"

#include <algorithm>

#include "app/features/split_tunnel/split_tunnel_exits.h"

namespace korvel::app {

SplitTunnelProtocolPlan planSplitTunnelProtocol(std::optional<VPNProtocolType> selected,
                                                const std::vector<RelayRoutingRule>& rules,
                                                const std::optional<std::string>& exclusionServiceId,
                                                const ActiveServiceList& services) {
  (void)exclusionServiceId;  // no split plan of this platform leaves a service out
  SplitTunnelProtocolPlan plan{.protocol = selected};
  std::vector<std::string> exits = splitTunnelExitServiceIds(services, rules);
  const ActiveServicePtr first = services.empty() ? nullptr : services.front();
  if (exits.empty() && first) exits.push_back(first->id());
  if (first) {
    const auto at = std::find(exits.begin(), exits.end(), first->id());
    // Brings the first service to the front and keeps the others in order: exits b, a, c with a as
    // the first service become a, b, c.
    if (at != exits.end()) std::rotate(exits.begin(), at, at + 1);
  }

  std::vector<VPNProtocolType> kinds;
  for (const std::string& id : exits) {
    const auto service = std::find_if(services.begin(), services.end(),
                                      [&id](const ActiveServicePtr& s) { return s && s->id() == id; });
    if (service == services.end()) continue;
    const std::optional<VPNProtocolType> kind = splitTunnelExitKind(**service);
    // One service without an exit kind makes the whole plan unavailable, even if others have one;
    // an id with no matching service is merely passed over.
    if (!kind) return plan;
    kinds.push_back(*kind);
  }
  if (kinds.empty()) return plan;
  if (selected) {
    const auto differs = std::find_if(kinds.begin(), kinds.end(), [&](VPNProtocolType k) { return k != *selected; });
    if (differs != kinds.end()) {
      plan.outcome = SplitTunnelProtocolOutcome::switchesProtocol;
      plan.exitKind = *differs;
      return plan;
    }
  }
  plan.outcome = SplitTunnelProtocolOutcome::keepsProtocol;
  plan.exitKind = kinds.front();
  return plan;
}

}  // namespace korvel::app
