#pragma once

// The filters that keep DNS (remote port 53, UDP and TCP alike) inside the tunnel, one
// builder per rule. The permits weigh 15 and the block 14 in the one default sublayer, so
// a matching permit wins over the block:
//
//   #1 permit DNS whose local interface is the tunnel adapter
//   #2 permit DNS through each other VPN's adapter (a corporate VPN keeps its own resolvers)
//   #3 permit DNS over loopback (a local resolver or DNS proxy)
//   #4 block every other DNS
//   #5 (IPv4 only) permit the runner's own DNS to resolvers in private and link-local ranges
//
//   addFilter(engine, TunnelDnsPermit(WfpLayer::aleAuthConnectV4, tunnelLuid));

#include <array>
#include <cstdint>

#include "platform/win/wfp/wfp_filter.h"

namespace korvel::runner::dns_policy {

inline constexpr std::uint16_t kDnsPort = 53;
inline constexpr std::uint8_t kDnsPermitWeight = 15;
inline constexpr std::uint8_t kDnsBlockWeight = 14;

// The two layers the policy fills, in the order it fills them.
inline constexpr std::array<platform::win::WfpLayer, 2> kDnsPolicyLayers = {
    platform::win::WfpLayer::aleAuthConnectV4, platform::win::WfpLayer::aleAuthConnectV6};

inline constexpr const char* kTunnelDnsPermitName = "KorvelVPN DRAXO: DNS through the tunnel";
inline constexpr const char* kOtherVpnDnsPermitName = "KorvelVPN DRAXO: DNS through corporate VPN";
inline constexpr const char* kLoopbackDnsPermitName = "KorvelVPN DRAXO: local DNS on loopback";
inline constexpr const char* kDnsBlockName = "KorvelVPN DRAXO: no DNS around the tunnel";
inline constexpr const char* kLocalResolverPermitName = "KorvelVPN DRAXO: local names to the local resolver";

platform::win::WfpFilter TunnelDnsPermit(platform::win::WfpLayer layer, platform::win::InterfaceLuid tunnel);
platform::win::WfpFilter OtherVpnDnsPermit(platform::win::WfpLayer layer, platform::win::InterfaceLuid adapter);
platform::win::WfpFilter LoopbackDnsPermit(platform::win::WfpLayer layer);
platform::win::WfpFilter DnsBlock(platform::win::WfpLayer layer);
// For an IPv4 layer: DNS of the program with this application id to 10.0.0.0/8,
// 172.16.0.0/12, 192.168.0.0/16 or 169.254.0.0/16.
platform::win::WfpFilter LocalResolverPermit(platform::win::WfpLayer layer, const platform::win::WfpAppId& runner);

}  // namespace korvel::runner::dns_policy
