/*
 * Chooses one resolver in a fixed order: the bus one when it is allowed and the namespace has no
 * name, else a file-backed one with its journal, else none.
 */
#include "platform/win/dns/namespace_resolver.h"

#include "platform/win/dns/namespace_resolv_conf.h"
#include "platform/win/dns/resolv_conf_resolver.h"
#include "platform/win/dns/resolved_resolver.h"

namespace korvel::platform::win {

std::optional<NamespaceResolver> openNamespaceResolver(const NamespaceResolverSettings& settings) {
  const auto name = namespaceName(settings.namedNamespaces);
  if (!name) return std::nullopt;
  NamespaceResolver out;
  // A failed connection leaves this null, so control falls through to the file form.
  if (settings.useResolved && name->empty()) out.resolver = ResolvedResolver::connect(settings.busAddress);
  if (out.resolver) {
    out.resolved = true;
    return out;
  }
  const auto file = namespaceResolvConf(settings.namedNamespaces, settings.namespaceFiles);
  if (!file || settings.journalFolder.empty()) return std::nullopt;
  out.journal =
      makeLinuxRegistryPort(settings.journalFolder / ("tunnel-dns-" + (name->empty() ? "host" : *name) + ".json"));
  // The resolver keeps a reference to the journal, so both travel in one struct, whose member
  // order destroys the resolver first.
  out.resolver = std::make_unique<ResolvConfResolver>(*file, *out.journal);
  return out;
}

}  // namespace korvel::platform::win
