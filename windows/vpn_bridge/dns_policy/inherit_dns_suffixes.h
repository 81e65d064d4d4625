#pragma once

// Giving the tunnel adapter the physical network's DNS suffixes, so short and local names
// still get the suffixes the network hands out while DNS runs through the tunnel. Never
// fails the start: each outcome is one bridge log line:
//   "step4: no physical interface to take DNS suffixes from"
//   "step4: physical interface <index> has no DNS suffix"
//   "step4: adapter DNS suffixes from interface <index>: <primary>[,<entry>...]"
//   "WARNING: could not give the adapter the local DNS suffixes (<code>)"
//
//   InheritDnsSuffixes(ip, interfaceDns, state, log, tunnelLuid, physicalIndex, tunnelIndex);

#include "platform/win/iphelper/iphelper_port.h"
#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/dns_policy/dns_policy_state.h"
#include "windows/vpn_bridge/system_dns/interface_dns.h"

namespace korvel::runner::dns_policy {

// `physicalIndex` is the index of the interface the physical default route leaves by (0
// when unknown). Sets state.adapterSuffixesSet once the adapter was asked to take them.
void InheritDnsSuffixes(platform::win::IpHelperPort& ip, system_dns::InterfaceDns& dns, DnsPolicyState& state,
                        const BridgeLogSink& log, platform::win::InterfaceLuid adapter,
                        platform::win::InterfaceIndex physicalIndex, platform::win::InterfaceIndex adapterIndex);

}  // namespace korvel::runner::dns_policy
