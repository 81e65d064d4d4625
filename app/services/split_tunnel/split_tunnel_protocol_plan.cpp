#include "app/services/split_tunnel/split_tunnel_protocol_plan.h"

#include <algorithm>
#include <map>

#include "app/services/split_tunnel/split_tunnel_exits.h"

namespace korvel::app {

bool SplitTunnelProtocolPlan::currentCannotExclude() const {
  return currentProtocol && !isSplitTunnelExitKind(*currentProtocol);
}

SplitTunnelProtocolPlan planSplitTunnelProtocol(std::optional<VPNProtocolType> current,
                                                const std::vector<RelayRoutingRule>& rules,
                                                const ActiveServiceList& services) {
  const SplitTunnelProtocolPlan unavailable{.outcome = SplitTunnelProtocolOutcome::unavailable,
                                            .currentProtocol = current};
  // A later service with the same id replaces an earlier one.
  std::map<std::string, ActiveServicePtr> index;
  for (const ActiveServicePtr& service : services) {
    if (service) index[service->id()] = service;
  }
  const ActiveServicePtr first = services.empty() ? nullptr : services.front();
  std::vector<std::string> exits = splitTunnelExitServiceIds(services, rules);
  if (exits.empty() && first) exits.push_back(first->id());
  if (first) {
    const auto at = std::find(exits.begin(), exits.end(), first->id());
    if (at != exits.end()) std::rotate(exits.begin(), at, at + 1);
  }

  std::vector<VPNProtocolType> kinds;
  for (const std::string& id : exits) {
    const auto service = index.find(id);
    if (service == index.end()) continue;
    const std::optional<VPNProtocolType> kind = splitTunnelExitProtocol(*service->second);
    if (!kind) return unavailable;
    kinds.push_back(*kind);
  }
  if (kinds.empty()) return unavailable;
  if (current) {
    const auto differs = std::find_if(kinds.begin(), kinds.end(), [&](VPNProtocolType k) { return k != *current; });
    if (differs != kinds.end()) {
      return {.outcome = SplitTunnelProtocolOutcome::switchesProtocol, .currentProtocol = current, .exitProtocol = *differs};
    }
  }
  return {.outcome = SplitTunnelProtocolOutcome::keepsProtocol, .currentProtocol = current, .exitProtocol = kinds.front()};
}

std::string splitTunnelUnavailableText(const toolkit::l10n::Localizations& texts) {
  std::string names;
  for (VPNProtocolType kind : splitTunnelExitKinds()) {
    if (!names.empty()) names += ", ";
    names += displayName(kind);
  }
  return texts.tr("split_tunnel_exclusions_unavailable", {{"protocols", names}});
}

toolkit::l10n::Args _protocolArgs(const SplitTunnelProtocolPlan& plan) {
  const auto nameOf = [](const std::optional<VPNProtocolType>& kind) {
    return kind ? std::string(displayName(*kind)) : std::string();
  };
  return toolkit::l10n::Args{{"exit", nameOf(plan.exitProtocol)}, {"current", nameOf(plan.currentProtocol)}};
}

std::string _notSupportedSuffix(const SplitTunnelProtocolPlan& plan, const toolkit::l10n::Localizations& texts) {
  if (!plan.currentCannotExclude()) return {};
  return " " + texts.tr("split_tunnel_protocol_not_supported",
                        {{"current", std::string(displayName(*plan.currentProtocol))}});
}

std::string splitTunnelProtocolSwitchText(const SplitTunnelProtocolPlan& plan,
                                          const toolkit::l10n::Localizations& texts) {
  return texts.tr("split_tunnel_protocol_switch_body", _protocolArgs(plan)) + _notSupportedSuffix(plan, texts);
}

}  // namespace korvel::app
