#pragma once

// NetworkPolicyState: what the bridge changed in the machine's network policy and must undo,
// one per bridge: the primary adapter's DNS override and the IPv6 blackhole. Destroying it
// undoes both (the override without waiting for a hardening task; the bridge's shutdown has
// waited already).
//
//   NetworkPolicyState policy(ip, registry, dnsPort);
//   policy.SaveDnsOverride("8.8.8.8", "77.88.8.8");   // records the adapter, then overrides
//   policy.RestoreHardenedDns();                     // puts back exactly what it had

#include <optional>
#include <string>

#include "platform/win/dns/dns_port.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/registry/registry_port.h"
#include "windows/vpn_bridge/routes/ipv6_blackhole.h"
#include "windows/vpn_bridge/system_dns/interface_dns.h"

namespace korvel::runner::system_dns {

class NetworkPolicyState {
 public:
  NetworkPolicyState(platform::win::IpHelperPort& ip, platform::win::RegistryPort& registry,
                     platform::win::DnsPort& dns)
      : _ip(ip), _registry(registry), interfaceDns(dns, ip) {}
  ~NetworkPolicyState();
  NetworkPolicyState(const NetworkPolicyState&) = delete;
  NetworkPolicyState& operator=(const NetworkPolicyState&) = delete;

  // Records the primary adapter with the servers it has, then sets the two servers (either
  // may be empty). True when the servers were set.
  bool SaveDnsOverride(const std::string& primary, const std::string& secondary);
  // Undoes an active override: the adapter's earlier static list back, or automatic servers
  // when it had none; the record is deleted. Always true.
  bool RestoreHardenedDns();

  platform::win::IpHelperPort& ip() { return _ip; }
  platform::win::RegistryPort& registry() { return _registry; }

 private:
  platform::win::IpHelperPort& _ip;
  platform::win::RegistryPort& _registry;

 public:
  InterfaceDns interfaceDns;
  // The adapter whose servers are overridden, in the ANSI code page: set by the first
  // hardening of the run and kept while it still names an interface.
  std::string hardenedAdapterAlias;
  bool dnsOverrideActive = false;
  // The static list that adapter had before the override; nullopt: automatic servers.
  std::optional<std::string> hardenedAdapterServers;
  routes::Ipv6Blackhole blackhole;
};

// The alias of the physical default-route interface, or "Ethernet" when there is none.
std::string FindPrimaryAdapterAlias(platform::win::IpHelperPort& ip);

}  // namespace korvel::runner::system_dns
