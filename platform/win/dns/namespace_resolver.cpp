#include "platform/win/dns/namespace_resolver.h"

#include <sys/stat.h>

#include <system_error>

#include "platform/win/dns/namespace_resolv_conf.h"
#include "platform/win/dns/resolv_conf_resolver.h"
#include "platform/win/dns/resolved_resolver.h"

namespace korvel::platform::win {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::optional<std::string> namespaceName(const std::filesystem::path& namedNamespaces) {
  struct stat self {};
  if (::stat("/proc/thread-self/ns/net", &self) != 0 && ::stat("/proc/self/ns/net", &self) != 0) return std::nullopt;
  std::error_code error;
  std::filesystem::directory_iterator it(namedNamespaces, error);
  int seen = 0;
  for (; !error && it != std::filesystem::directory_iterator() && seen < kMaxNamedNamespaces; it.increment(error), ++seen) {
    struct stat named {};
    if (::stat(it->path().c_str(), &named) == 0 && sameFile(named, self)) return it->path().filename().string();
  }
  struct stat first {};
  if (::stat("/proc/1/ns/net", &first) == 0 && sameFile(first, self)) return std::string();
  return std::nullopt;
}

std::optional<NamespaceResolver> openNamespaceResolver(const NamespaceResolverSettings& settings) {
  const auto name = namespaceName(settings.namedNamespaces);
  if (!name) return std::nullopt;
  NamespaceResolver out;
  if (settings.useResolved && name->empty()) out.resolver = ResolvedResolver::connect(settings.busAddress);
  if (out.resolver) {
    out.resolved = true;
    return out;
  }
  const auto file = namespaceResolvConf(settings.namedNamespaces, settings.namespaceFiles);
  if (!file || settings.journalFolder.empty()) return std::nullopt;
  out.journal =
      makeLinuxRegistryPort(settings.journalFolder / ("tunnel-dns-" + (name->empty() ? "host" : *name) + ".json"));
  out.resolver = std::make_unique<ResolvConfResolver>(*file, *out.journal);
  return out;
}

}  // namespace korvel::platform::win
