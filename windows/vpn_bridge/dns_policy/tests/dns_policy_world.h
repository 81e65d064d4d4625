#pragma once

// The simulated machine of the DNS policy tests: the network of the routes tests (an
// Ethernet adapter with its gateway) plus the filter engine, the process identity and the
// runner's program file; a tunnel adapter and a corporate VPN adapter; the bridge log as
// lines; and the filters in force written as lines for golden comparisons:
//   "v4 permit 15 KorvelVPN DRAXO: DNS through the tunnel | port 53, interface KorvelVPN"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/files/sim_file_system.h"
#include "platform/win/identity/identity_port.h"
#include "platform/win/identity/sim_identity.h"
#include "platform/win/wfp/sim_wfp.h"
#include "platform/win/wfp/wfp_port.h"
#include "windows/vpn_bridge/dns_policy/tunnel_dns_limit.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"

namespace korvel::runner::dns_policy::testing {

namespace pw = platform::win;
using Lines = std::vector<std::string>;

inline constexpr const char* kRunnerPath = "C:\\Program Files\\KorvelVPN\\korvel_vpn.exe";
inline constexpr const char* kSvchostPath = "C:\\Windows\\System32\\svchost.exe";

struct DnsPolicyWorld : runner::testing::SimNetwork {
  pw::sim::SimWfp& simWfp = host.facet<pw::sim::SimWfp>();
  pw::sim::SimIdentity& simIdentity = host.facet<pw::sim::SimIdentity>();
  std::unique_ptr<pw::WfpPort> wfp = pw::makeSimWfpPort(host);
  std::unique_ptr<pw::IdentityPort> identity = pw::makeSimIdentityPort(host);
  Lines log;
  DnsPolicyPorts ports{*wfp, *ip, *identity, [this](const std::string& line) { log.push_back(line); }};
  DnsPolicyState state;

  pw::InterfaceLuid ethernet = addEthernet();
  pw::InterfaceLuid tunnel =
      addAdapter({.alias = "KorvelVPN", .description = "WireGuard Tunnel", .type = pw::InterfaceType::propVirtual},
                 "10.64.0.2");

  DnsPolicyWorld() {
    host.facet<pw::sim::SimFileSystem>().putFile(kRunnerPath, {'M', 'Z'});
    host.facet<pw::sim::SimFileSystem>().putFile(kSvchostPath, {'M', 'Z'});
  }

  pw::InterfaceLuid addCorporateVpn() {
    return addAdapter({.alias = "Corp", .description = "Juniper Networks Virtual Adapter"}, "172.20.0.5");
  }

  std::string nameOf(pw::InterfaceLuid luid) {
    const auto alias = ip->luidToAlias(luid);
    return alias.ok() ? alias.value : "luid " + std::to_string(luid);
  }

  std::string conditionText(const pw::WfpCondition& c) {
    switch (c.field) {
      case pw::WfpField::ipRemotePort:
        return "port " + std::to_string(std::get<std::uint16_t>(c.value));
      case pw::WfpField::ipLocalInterface:
        return "interface " + nameOf(std::get<pw::InterfaceLuid>(c.value));
      case pw::WfpField::flags:
        return std::string(c.match == pw::WfpMatch::flagsAllSet ? "flags all " : "flags ") +
               std::to_string(std::get<std::uint32_t>(c.value));
      case pw::WfpField::aleAppId:
        return std::get<pw::WfpAppId>(c.value) == pw::wfpAppIdForPath(kRunnerPath) ? "app runner" : "app other";
      case pw::WfpField::ipRemoteAddress: {
        const auto& m = std::get<pw::WfpV4AddrMask>(c.value);
        char text[48];
        std::snprintf(text, sizeof text, "address %08X/%08X", m.address, m.mask);
        return text;
      }
      default:
        return "?";
    }
  }

  Lines filterLines() {
    Lines lines;
    for (const auto& active : simWfp.filters()) {
      const auto& f = active.filter;
      std::string line = pw::isIpv6Layer(f.layer) ? "v6 " : "v4 ";
      line += f.action == pw::WfpAction::permit ? "permit " : "block ";
      line += std::to_string(f.weight) + " " + f.displayName + " |";
      for (std::size_t i = 0; i < f.conditions.size(); ++i) {
        line += (i == 0 ? " " : ", ") + conditionText(f.conditions[i]);
      }
      lines.push_back(line);
    }
    return lines;
  }
};

}  // namespace korvel::runner::dns_policy::testing
