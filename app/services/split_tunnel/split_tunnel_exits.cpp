#include "app/services/split_tunnel/split_tunnel_exits.h"

#include <algorithm>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

void appendUnique(std::vector<std::string>& out, std::string value) {
  if (std::find(out.begin(), out.end(), value) == out.end()) out.push_back(std::move(value));
}

bool routesByAddressOrDomain(const RelayRoutingRule& rule) {
  return rule.targetType == RelayRuleTargetType::domain || rule.targetType == RelayRuleTargetType::ip;
}

}  // namespace

const std::vector<VPNProtocolType>& splitTunnelExitKinds() {
  static const std::vector<VPNProtocolType> kinds{VPNProtocolType::vless, VPNProtocolType::xray,
                                                  VPNProtocolType::v2ray, VPNProtocolType::shadowsocks,
                                                  VPNProtocolType::outlineVpn};
  return kinds;
}

bool isSplitTunnelExitKind(VPNProtocolType kind) {
  const std::vector<VPNProtocolType>& kinds = splitTunnelExitKinds();
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::optional<VPNProtocolType> splitTunnelExitProtocol(const ActiveService& service) {
  const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(service);
  for (VPNProtocolType kind : splitTunnelExitKinds()) {
    if (std::find(configured.begin(), configured.end(), kind) != configured.end()) return kind;
  }
  return std::nullopt;
}

bool sendsApplicationDirect(const RelayRoutingRule& rule) {
  return rule.targetType == RelayRuleTargetType::app && rule.destinationType == RelayRuleDestinationType::direct &&
         !text::trimUnicodeSpace(rule.target).empty();
}

std::vector<std::string> splitTunnelExitServiceIds(const ActiveServiceList& services,
                                                   const std::vector<RelayRoutingRule>& rules) {
  std::vector<std::string> ids;
  for (const RelayRoutingRule& rule : rules) {
    if (rule.destinationType != RelayRuleDestinationType::service || !routesByAddressOrDomain(rule)) continue;
    if (!rule.destinationServiceId || rule.destinationServiceId->empty()) continue;
    appendUnique(ids, *rule.destinationServiceId);
  }
  const bool appsDirect = std::any_of(rules.begin(), rules.end(), sendsApplicationDirect);
  if (appsDirect && !services.empty() && services.front()) appendUnique(ids, services.front()->id());
  return ids;
}

std::optional<std::string> xrayFamilyExitUrlForService(const ActiveService& service) {
  const std::vector<VPNProtocolType> configured = VPNProtocolFactory::configuredProtocolsForService(service);
  for (VPNProtocolType kind : splitTunnelExitKinds()) {
    if (std::find(configured.begin(), configured.end(), kind) == configured.end()) continue;
    std::optional<std::string> config = VPNProtocolFactory::getConfigForService(service, kind);
    if (config && !text::trimUnicodeSpace(*config).empty()) return config;
  }
  return std::nullopt;
}

std::vector<std::string> androidExcludedPackages(const std::vector<RelayRoutingRule>& rules) {
  std::vector<std::string> apps;
  for (const RelayRoutingRule& rule : rules) {
    if (sendsApplicationDirect(rule)) appendUnique(apps, std::string(text::trimUnicodeSpace(rule.target)));
  }
  return apps;
}

}  // namespace korvel::app
