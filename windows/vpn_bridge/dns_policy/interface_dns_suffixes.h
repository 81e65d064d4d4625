#pragma once

// Reading an interface's DNS suffixes from the adapter list and giving an adapter its domain
// and search list.
//
//   const auto read = ReadInterfaceDnsSuffixes(ip, wifi);      // read.status == 0
//   ApplyAdapterDnsSuffixes(interfaceDns, tunnel, read.suffixes);

#include <cstdint>

#include "platform/win/iphelper/iphelper_port.h"
#include "windows/vpn_bridge/dns_policy/dns_suffix.h"
#include "windows/vpn_bridge/system_dns/interface_dns.h"

namespace korvel::runner::dns_policy {

struct InterfaceDnsSuffixes {
  // 0; 1168 when no adapter has the LUID; else the adapter list's error.
  std::uint32_t status = 0;
  DnsSuffixes suffixes;
};

// The connection-specific suffix, then each entry of the suffix list, through
// AddDnsSuffixCandidate.
InterfaceDnsSuffixes ReadInterfaceDnsSuffixes(platform::win::IpHelperPort& ip, platform::win::InterfaceLuid luid);

// The primary as the connection-specific domain and the list joined by "," as the search
// list, in one settings call (127 where the system lacks it).
std::uint32_t ApplyAdapterDnsSuffixes(system_dns::InterfaceDns& dns, platform::win::InterfaceLuid luid,
                                      const DnsSuffixes& suffixes);

}  // namespace korvel::runner::dns_policy
