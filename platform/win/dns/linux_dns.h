#pragma once

// The Linux program's interface DNS settings, set for real: the name servers, domain and
// search list given for an interface go to systemd-resolved's settings of that link where
// resolved runs on the system bus (resolved_resolver.h), else into the network namespace's
// own /etc/resolv.conf, whose earlier content the crash journal keeps until it is put back
// (resolv_conf_resolver.h). The flush empties resolved's cache; resolv.conf has none.
//
//   auto table = std::make_shared<LinkDnsTable>();
//   auto dns = makeLinuxDnsPort({.table = table,
//                                .linkIndexOf = [&](InterfaceLuid l) { return linkIndex(l); },
//                                .journal = registry.get()});
//   dns->setInterfaceDnsSettings(tunnel, {.flags = kDnsSettingNameServer, .nameServer = "10.8.0.1"});
//   table->servers(tunnel);                         // {"10.8.0.1"}, what the adapter list shows
//
// An interface's settings go with it, as an adapter's do on Windows: when its link leaves
// the namespace (the kernel's notice, or a change finding it gone where the notices could
// not be had or were lost), its entry is dropped and the resolver told, so the last one gone
// puts the earlier resolv.conf back.
//
// Reading answers what was set through the port (empty texts: automatic), as Windows reports
// only static settings. Domains and suffixes must be DNS names (the resolver configuration
// takes nothing else). Safe from any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win/dns/dns_port.h"
#include "platform/win/dns/system_resolver.h"

namespace korvel::platform::win {

class RegistryPort;

// The settings each interface was given through the port, by LUID; shared with the IP
// helper, which lists an adapter's static servers with its addresses.
class LinkDnsTable {
 public:
  struct Entry {
    int linkIndex = 0;
    InterfaceDnsSettings settings;  // the texts as given, for reading back
    LinkDns dns;                    // the same as lists
    std::uint64_t order = 0;
  };

  std::vector<std::string> servers(InterfaceLuid interface) const;

  std::optional<Entry> find(InterfaceLuid interface) const;
  // Stores the entry; an empty one is removed. The entries after the change, as the
  // resolver gets them.
  std::vector<LinkDnsEntry> put(InterfaceLuid interface, Entry entry);
  std::vector<LinkDnsEntry> entries() const;
  // The link index each interface with settings had when they were given.
  std::map<InterfaceLuid, int> linkIndexes() const;

 private:
  std::vector<LinkDnsEntry> entriesLocked() const;

  mutable std::mutex _mutex;
  std::map<InterfaceLuid, Entry> _entries;
  std::uint64_t _nextOrder = 1;
};

struct LinuxDnsSettings {
  std::shared_ptr<LinkDnsTable> table = std::make_shared<LinkDnsTable>();
  // The link index an interface has in this namespace; none when no interface has the LUID.
  std::function<std::optional<int>(InterfaceLuid)> linkIndexOf;
  // The crash journal the earlier resolv.conf is kept in (the resolv.conf form only).
  RegistryPort* journal = nullptr;
  // The bus resolved is looked for on: empty, the system bus; else a bus address.
  std::string busAddress;
  // False: resolved is not looked for (the resolv.conf form).
  bool useResolved = true;
  // Where `ip netns` keeps the namespaces' names and their own files (namespace_resolv_conf.h).
  std::filesystem::path namedNamespaces = "/run/netns";
  std::filesystem::path namespaceFiles = "/etc/netns";
};

// Picks the form once: resolved when its name has an owner on the bus, else the namespace's
// resolv.conf (namespace_resolv_conf.h), which first puts back a file an earlier run left in
// place. None when resolved does not run and there is no journal or the namespace has no
// resolv.conf of its own.
std::unique_ptr<DnsPort> makeLinuxDnsPort(LinuxDnsSettings settings);

}  // namespace korvel::platform::win
