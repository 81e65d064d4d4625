#pragma once

// The exits of a split tunnel: which of the user's services carry traffic for the routing
// rules, the proxy kind each exit runs with, the proxy link of an exit, and the applications
// the rules send around the tunnel.
//
//   std::vector<std::string> exits = splitTunnelExitServiceIds(services, rules);  // {"s2", "s1"}
//   std::optional<VPNProtocolType> kind = splitTunnelExitProtocol(*service);      // vless
//   std::optional<std::string> link = xrayFamilyExitUrlForService(*service);      // "vless://..."
//   std::vector<std::string> apps = androidExcludedPackages(rules);               // {"C:\\a.exe"}

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "app/models/relay_routing_rule.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

// The proxy kinds an exit may run with, most preferred first: vless, xray, v2ray,
// shadowsocks, outlineVpn.
const std::vector<VPNProtocolType>& splitTunnelExitKinds();

// Whether the kind is one of the exit kinds.
bool isSplitTunnelExitKind(VPNProtocolType kind);

// The first exit kind among the kinds the service is configured for; none when it offers
// none of them.
std::optional<VPNProtocolType> splitTunnelExitProtocol(const ActiveService& service);

// The rule sends an application around the tunnel: target type app, destination direct and
// a target that is not blank.
bool sendsApplicationDirect(const RelayRoutingRule& rule);

// The exit service ids, in order and without repeats: the destination service of every
// domain or address rule that goes to a service, then, when some rule sends an application
// direct and there are services, the first service (the exit of everything else).
std::vector<std::string> splitTunnelExitServiceIds(const ActiveServiceList& services,
                                                   const std::vector<RelayRoutingRule>& rules);

// For each exit kind in order that the service is configured for, its configuration of that
// kind; the first one that is not blank, untrimmed (normally a client link); none otherwise.
std::optional<std::string> xrayFamilyExitUrlForService(const ActiveService& service);

// The trimmed targets of the rules that send an application direct, without repeats, in order.
std::vector<std::string> androidExcludedPackages(const std::vector<RelayRoutingRule>& rules);

}  // namespace korvel::app
