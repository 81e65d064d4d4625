#pragma once

// Interface DNS settings and the resolver cache, as iphlpapi.dll and dnsapi.dll offer them:
// per interface (by LUID), the IPv4 name servers (automatic, or a static list), the
// connection-specific domain and the search list; and the flush of the resolver cache.
//
//   auto dns = makeSimDnsPort(host);
//   if (dns->lookUp(DnsFunction::setInterfaceDnsSettings)) {      // once per process
//     InterfaceDnsSettings servers{.flags = kDnsSettingNameServer, .nameServer = "8.8.8.8,77.88.8.8"};
//     dns->setInterfaceDnsSettings(luid, servers);                 // 0, or a Win32 code
//   }
//   dns->flushResolverCache();
//
// The functions are found at run time, since older systems lack them: lookUp says whether
// the system has one, and a call of a missing one answers Win32Error::procNotFound (127)
// (the flush answers false). The Linux program with the real route table sets them through
// the system resolver (linux_dns.h); over simulated interfaces it uses the sim.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/net/interface_luid.h"

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

enum class DnsFunction {
  setInterfaceDnsSettings,  // SetInterfaceDnsSettings of iphlpapi.dll
  getInterfaceDnsSettings,  // GetInterfaceDnsSettings of iphlpapi.dll
  flushResolverCache,       // DnsFlushResolverCache of dnsapi.dll
};

// The members of InterfaceDnsSettings::flags (the system's DNS_SETTING_* values).
inline constexpr std::uint64_t kDnsSettingNameServer = 0x0002;
inline constexpr std::uint64_t kDnsSettingSearchList = 0x0004;
inline constexpr std::uint64_t kDnsSettingDomain = 0x0020;

// The interface DNS settings record, version 1. Setting it changes only the members its
// flags name; an empty text under a set flag returns that setting to automatic. Reading it
// fills all three, with their flags.
struct InterfaceDnsSettings {
  std::uint32_t version = 1;
  std::uint64_t flags = 0;
  std::string domain;
  // Comma-separated IPv4 addresses of a static list; empty: automatic (DHCP).
  std::string nameServer;
  // Comma-separated suffixes.
  std::string searchList;
  friend bool operator==(const InterfaceDnsSettings&, const InterfaceDnsSettings&) = default;
};

class DnsPort {
 public:
  virtual ~DnsPort() = default;

  virtual bool lookUp(DnsFunction function) const = 0;
  // 0; Win32Error::procNotFound without the function; Win32Error::notFound for a LUID no
  // interface has; Win32Error::invalidParameter for a record the system refuses (another
  // version, an unknown flag, a name server that is not an IPv4 address).
  virtual std::uint32_t setInterfaceDnsSettings(InterfaceLuid interface, const InterfaceDnsSettings& settings) = 0;
  virtual std::uint32_t getInterfaceDnsSettings(InterfaceLuid interface, InterfaceDnsSettings& out) const = 0;
  // True when the function exists and reports success.
  virtual bool flushResolverCache() = 0;
};

// Over the host's SimDns facet (sim_dns.h).
std::unique_ptr<DnsPort> makeSimDnsPort(sim::SimHost& host);

}  // namespace korvel::platform::win
