#include "windows/vpn_bridge/system_dns/network_policy_state.h"

#include <vector>

#include "windows/vpn_bridge/routes/interface_lookup.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner::system_dns {

namespace pw = platform::win;

std::string FindPrimaryAdapterAlias(pw::IpHelperPort& ip) {
  std::string alias;
  if (routes::FindDefaultRouteInterface(ip, &alias) == 0 || alias.empty()) return "Ethernet";
  return alias;
}

bool NetworkPolicyState::SaveDnsOverride(const std::string& primary, const std::string& secondary) {
  if (hardenedAdapterAlias.empty()) hardenedAdapterAlias = FindPrimaryAdapterAlias(_ip);
  if (hardenedAdapterAlias.empty()) return false;
  pw::InterfaceLuid luid = routes::ResolveInterfaceLuid(_ip, hardenedAdapterAlias);
  if (luid == 0) luid = routes::FindDefaultRouteInterface(_ip, &hardenedAdapterAlias);
  if (luid == 0) return false;

  // An override still in place (a hardening that ran again without an undo between) keeps
  // what the adapter had before the first one; reading now would find our own servers.
  if (!dnsOverrideActive) {
    const auto current = interfaceDns.ReadInterfaceNameServers(luid);
    hardenedAdapterServers = current && !current->empty() ? current : std::nullopt;
  }
  WriteDnsOverrideRecord(_registry, hardenedAdapterAlias, hardenedAdapterServers);

  std::vector<std::string> servers;
  if (!primary.empty()) servers.push_back(primary);
  if (!secondary.empty()) servers.push_back(secondary);
  if (interfaceDns.SetInterfaceDnsServers(luid, servers) != 0) return false;
  dnsOverrideActive = true;
  return true;
}

bool NetworkPolicyState::RestoreHardenedDns() {
  if (!dnsOverrideActive) return true;
  pw::InterfaceLuid luid = routes::ResolveInterfaceLuid(_ip, hardenedAdapterAlias);
  const bool recordedAdapter = luid != 0;
  if (luid == 0) luid = routes::FindDefaultRouteInterface(_ip);
  if (luid != 0) {
    // The earlier list belongs to the recorded adapter only; any other gets automatic servers.
    if (recordedAdapter && hardenedAdapterServers) {
      interfaceDns.SetInterfaceNameServers(luid, *hardenedAdapterServers);
    } else {
      interfaceDns.ClearInterfaceNameServers(luid);
    }
  }
  dnsOverrideActive = false;
  hardenedAdapterServers.reset();
  DeleteDnsOverride(_registry);
  return true;
}

NetworkPolicyState::~NetworkPolicyState() {
  RestoreHardenedDns();
  blackhole.RemoveIpv6Blackhole(_ip);
}

}  // namespace korvel::runner::system_dns
