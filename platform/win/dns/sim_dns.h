#pragma once

// SimDns: the simulated interface DNS settings and resolver cache, a facet of the shared
// SimHost. Interfaces are known by LUID, each with the name servers DHCP gives it and, when
// set, a static list in their place; every settings call the system received and every
// flush are kept with their virtual time.
//
//   auto& dns = host.facet<SimDns>();
//   dns.addInterface(wifi, {.automaticServers = {"192.168.1.1"}});
//   dns.setAvailable(DnsFunction::setInterfaceDnsSettings, false);   // an older system
//   dns.failSet(wifi, code(Win32Error::accessDenied));               // until cleared
//   dns.effectiveServers(wifi);          // the static list, else what DHCP gave
//   dns.flushes().size();                // how often the cache was flushed
//   dns.followInterfaces([&](InterfaceLuid luid) { return ip.luidToAlias(luid).ok(); });
//                                        // beside another IP helper (the Linux one)

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/time/clock.h"
#include "platform/win/dns/dns_port.h"

namespace korvel::platform::win::sim {

struct SimDnsInterface {
  std::vector<std::string> automaticServers;
  // None: the servers are automatic.
  std::optional<std::vector<std::string>> staticServers;
  std::string domain;
  std::string searchList;
  friend bool operator==(const SimDnsInterface&, const SimDnsInterface&) = default;
};

struct DnsSettingsCall {
  time::MonoTime at;
  InterfaceLuid interface;
  InterfaceDnsSettings settings;
  std::uint32_t result = 0;
};

class SimDns {
 public:
  explicit SimDns(SimHost& host);

  void addInterface(InterfaceLuid interface, SimDnsInterface settings = {});
  void removeInterface(InterfaceLuid interface);
  // Interfaces an IP helper other than the sim's reports: one not added is known, with no
  // automatic servers, while `exists` says it is there (asked under the facet's lock).
  void followInterfaces(std::function<bool(InterfaceLuid)> exists);
  std::optional<SimDnsInterface> interfaceSettings(InterfaceLuid interface) const;
  std::vector<std::string> effectiveServers(InterfaceLuid interface) const;

  // Every function is there unless a test takes it away.
  void setAvailable(DnsFunction function, bool available);
  // Settings calls for this interface answer `code` until cleared, changing nothing.
  void failSet(InterfaceLuid interface, std::uint32_t code);
  // The flush reports failure until cleared.
  void failFlush();
  void clearFailures();

  std::vector<DnsSettingsCall> setCalls() const;
  std::vector<time::MonoTime> flushes() const;

  // The port's operations.
  bool available(DnsFunction function) const;
  std::uint32_t set(InterfaceLuid interface, const InterfaceDnsSettings& settings);
  std::uint32_t get(InterfaceLuid interface, InterfaceDnsSettings& out) const;
  bool flush();

 private:
  std::uint32_t applyLocked(InterfaceLuid interface, const InterfaceDnsSettings& settings);
  // The interface's entry; nullptr when it is not known.
  SimDnsInterface* findLocked(InterfaceLuid interface) const;

  time::Clock& _clock;
  mutable std::mutex _mutex;
  mutable std::map<InterfaceLuid, SimDnsInterface> _interfaces;
  std::function<bool(InterfaceLuid)> _followed;
  std::set<DnsFunction> _missing;
  std::map<InterfaceLuid, std::uint32_t> _setFailures;
  bool _flushFails = false;
  std::vector<DnsSettingsCall> _setCalls;
  std::vector<time::MonoTime> _flushes;
};

// A port over a SimDns (the facet, or any other the caller keeps alive).
std::unique_ptr<DnsPort> makeDnsPortOver(SimDns& dns);

}  // namespace korvel::platform::win::sim
