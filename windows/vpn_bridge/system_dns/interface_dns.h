#pragma once

// InterfaceDns: the name servers, domain and search list of one adapter, set through the
// system's SetInterfaceDnsSettings (looked up once, since older systems lack it: every
// setting then answers 127). An empty text returns that setting to automatic.
//
//   InterfaceDns dns(dnsPort, ip);
//   dns.SetInterfaceDnsServers(luid, {"8.8.8.8", "dns.example"});   // sets "8.8.8.8"
//   dns.ClearInterfaceNameServers(luid);                            // automatic again

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/dns/dns_port.h"
#include "platform/win/iphelper/iphelper_port.h"

namespace korvel::runner::system_dns {

class InterfaceDns {
 public:
  InterfaceDns(platform::win::DnsPort& dns, platform::win::IpHelperPort& ip) : _dns(dns), _ip(ip) {}

  // The interface must convert to a GUID (its error otherwise), as the system call takes one.
  std::uint32_t CallSetInterfaceDnsSettings(platform::win::InterfaceLuid luid,
                                            platform::win::InterfaceDnsSettings settings);
  // A comma-separated IPv4 list; empty: automatic.
  std::uint32_t SetInterfaceNameServers(platform::win::InterfaceLuid luid, std::string_view servers);
  // The IPv4 texts of the list, joined by ","; 87 and no change when none is one.
  std::uint32_t SetInterfaceDnsServers(platform::win::InterfaceLuid luid, const std::vector<std::string>& servers);
  std::uint32_t SetInterfaceDomainAndSearchList(platform::win::InterfaceLuid luid, std::string_view domain,
                                                std::string_view searchList);
  // Both succeed for an interface that is gone.
  std::uint32_t ClearInterfaceNameServers(platform::win::InterfaceLuid luid);
  std::uint32_t ClearInterfaceDomainAndSearchList(platform::win::InterfaceLuid luid);

  // The interface's own name servers: "" when automatic, the static list otherwise; nullopt
  // when the system cannot tell (it lacks GetInterfaceDnsSettings, or the read failed).
  std::optional<std::string> ReadInterfaceNameServers(platform::win::InterfaceLuid luid);

 private:
  bool available(platform::win::DnsFunction function);

  platform::win::DnsPort& _dns;
  platform::win::IpHelperPort& _ip;
  std::once_flag _lookedUp;
  bool _canSet = false;
  bool _canGet = false;
};

}  // namespace korvel::runner::system_dns
