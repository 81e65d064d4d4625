#include "windows/vpn_bridge/dns_policy/dns_filter_rules.h"

#include <utility>

namespace korvel::runner::dns_policy {

namespace pw = platform::win;

namespace {

pw::WfpCondition remoteDnsPort() {
  return {pw::WfpField::ipRemotePort, pw::WfpMatch::equal, std::uint16_t{kDnsPort}};
}

pw::WfpFilter dnsFilter(const char* name, pw::WfpLayer layer, pw::WfpAction action,
                        std::vector<pw::WfpCondition> conditions) {
  return pw::WfpFilter{.displayName = name,
                       .layer = layer,
                       .action = action,
                       .weight = action == pw::WfpAction::permit ? kDnsPermitWeight : kDnsBlockWeight,
                       .conditions = std::move(conditions)};
}

// Private and link-local IPv4 ranges, address and mask in host byte order.
constexpr std::array<pw::WfpV4AddrMask, 4> kLocalResolverRanges = {{
    {0x0A000000u, 0xFF000000u},  // 10.0.0.0/8
    {0xAC100000u, 0xFFF00000u},  // 172.16.0.0/12
    {0xC0A80000u, 0xFFFF0000u},  // 192.168.0.0/16
    {0xA9FE0000u, 0xFFFF0000u},  // 169.254.0.0/16
}};

}  // namespace

pw::WfpFilter TunnelDnsPermit(pw::WfpLayer layer, pw::InterfaceLuid tunnel) {
  return dnsFilter(kTunnelDnsPermitName, layer, pw::WfpAction::permit,
                   {remoteDnsPort(), {pw::WfpField::ipLocalInterface, pw::WfpMatch::equal, tunnel}});
}

pw::WfpFilter OtherVpnDnsPermit(pw::WfpLayer layer, pw::InterfaceLuid adapter) {
  return dnsFilter(kOtherVpnDnsPermitName, layer, pw::WfpAction::permit,
                   {remoteDnsPort(), {pw::WfpField::ipLocalInterface, pw::WfpMatch::equal, adapter}});
}

pw::WfpFilter LoopbackDnsPermit(pw::WfpLayer layer) {
  return dnsFilter(kLoopbackDnsPermitName, layer, pw::WfpAction::permit,
                   {remoteDnsPort(),
                    {pw::WfpField::flags, pw::WfpMatch::flagsAllSet, pw::kWfpConditionFlagIsLoopback}});
}

pw::WfpFilter DnsBlock(pw::WfpLayer layer) {
  return dnsFilter(kDnsBlockName, layer, pw::WfpAction::block, {remoteDnsPort()});
}

pw::WfpFilter LocalResolverPermit(pw::WfpLayer layer, const pw::WfpAppId& runner) {
  std::vector<pw::WfpCondition> conditions{remoteDnsPort(), {pw::WfpField::aleAppId, pw::WfpMatch::equal, runner}};
  // Conditions on one field are alternatives: any of the ranges will do.
  for (const auto& range : kLocalResolverRanges) {
    conditions.push_back({pw::WfpField::ipRemoteAddress, pw::WfpMatch::equal, range});
  }
  return dnsFilter(kLocalResolverPermitName, layer, pw::WfpAction::permit, std::move(conditions));
}

}  // namespace korvel::runner::dns_policy
