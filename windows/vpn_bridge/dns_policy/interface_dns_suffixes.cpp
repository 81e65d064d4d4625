#include "windows/vpn_bridge/dns_policy/interface_dns_suffixes.h"

#include "platform/win/errors/win32_error.h"

namespace korvel::runner::dns_policy {

namespace pw = platform::win;
using pw::Win32Error;

InterfaceDnsSuffixes ReadInterfaceDnsSuffixes(pw::IpHelperPort& ip, pw::InterfaceLuid luid) {
  InterfaceDnsSuffixes read;
  const auto adapters = ip.adapterAddresses(std::nullopt);
  if (!adapters.ok()) {
    read.status = adapters.error;
    return read;
  }
  for (const auto& adapter : adapters.value) {
    if (adapter.luid != luid) continue;
    AddDnsSuffixCandidate(adapter.dnsSuffix, read.suffixes);
    for (const auto& entry : adapter.dnsSuffixList) AddDnsSuffixCandidate(entry, read.suffixes);
    return read;
  }
  read.status = code(Win32Error::notFound);
  return read;
}

std::uint32_t ApplyAdapterDnsSuffixes(system_dns::InterfaceDns& dns, pw::InterfaceLuid luid,
                                      const DnsSuffixes& suffixes) {
  std::string searchList;
  for (const auto& entry : suffixes.list) {
    if (!searchList.empty()) searchList += ',';
    searchList += entry;
  }
  return dns.SetInterfaceDomainAndSearchList(luid, suffixes.primary, searchList);
}

}  // namespace korvel::runner::dns_policy
