#pragma once

// The system resolver for a program that sets one link's DNS by itself, outside the runner's
// DNS port (the Linux stand-ins of the outside VPN tools), chosen as the port chooses:
// systemd-resolved where it owns its name on the bus, else the namespace's own resolv.conf
// (namespace_resolv_conf.h), with the earlier file in a crash journal of its own. resolved
// keeps per-link settings of the links it sees, those of the system's first network
// namespace: in any other namespace it is not used.
//
// The journal is a registry store file in `journalFolder` named for the namespace
// ("tunnel-dns-<name>.json", "tunnel-dns-host.json" for the first namespace), so that the
// next program in the same namespace puts back what a crashed one left in place, whichever
// process it is:
//
//   auto resolver = openNamespaceResolver({.journalFolder = "/var/lib/korvelvpn"});
//   if (resolver) resolver->resolver->apply(index, {.servers = {"10.8.0.1"}}, {{index, dns, 1}});

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/win/dns/system_resolver.h"
#include "platform/win/registry/registry_port.h"

namespace korvel::platform::win {

struct NamespaceResolverSettings {
  std::filesystem::path journalFolder;
  // The bus resolved is looked for on: empty, the system bus; else a bus address.
  std::string busAddress;
  bool useResolved = true;
  std::filesystem::path namedNamespaces = "/run/netns";
  std::filesystem::path namespaceFiles = "/etc/netns";
};

struct NamespaceResolver {
  std::unique_ptr<RegistryPort> journal;  // none with resolved; outlives the resolver
  std::unique_ptr<SystemResolver> resolver;
  bool resolved = false;
};

// None when neither form is open to this namespace. Opening the resolv.conf form puts back a
// file an earlier program left in place.
std::optional<NamespaceResolver> openNamespaceResolver(const NamespaceResolverSettings& settings);

}  // namespace korvel::platform::win
