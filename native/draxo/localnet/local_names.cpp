/*
 * Decides from fixed lists and the startup values whether an address or a DNS name belongs to the
 * local network. Names are matched byte by byte on whole labels, so callers pass text that
 * normalizeName has already prepared.
 */
#include "native/draxo/localnet/local_names.h"

#include "lib/runtime/conn_address.h"
#include "lib/text/trimmed_lower.h"
#include "native/draxo/startopts/startup_values.h"

#include <algorithm>

namespace korvel::core::localnet {

const std::vector<std::string>& localNamespaces() {
  // The last entry is the local domain a common brand of home routers serves its own
  // network under.
  static const std::vector<std::string> names = {"local",    "lan",         "home",     "home.arpa", "internal",
                                                 "localdomain", "intranet", "corp",     "private",   "fritz.box"};
  return names;
}

bool isLocalAddress(const netstack::IpAddress& address) {
  const netstack::IpAddress plain = address.unmapped();
  if (!plain.isV4()) return false;
  const startopts::StartupValues& values = startopts::startupValues();
  if (values.tunnelPrefix.contains(plain)) return false;
  return std::any_of(values.localPrefixes.begin(), values.localPrefixes.end(),
                     [&](const netstack::IpPrefix& prefix) { return prefix.contains(plain); });
}

bool coversLocalAddress(std::string_view address) {
  const auto parts = runtime::splitHostPort(address);
  if (!parts) return false;
  const auto ip = netstack::IpAddress::parse(parts->host);
  return ip && isLocalAddress(*ip);
}

std::string normalizeName(std::string_view name) {
  std::string out = text::trimmedAsciiLower(name);
  // "NAS.lan." becomes "nas.lan". The emptiness test is needed because back() is undefined on an
  // empty string.
  if (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

bool nameWithin(std::string_view name, std::string_view domain) {
  if (domain.empty()) return false;
  if (name == domain) return true;
  // The byte ahead of the match must be a dot: for "a.b.c" under "b.c" the index is 5 - 3 - 1 = 1,
  // a dot, while "xb.c" has an x at index 0. The size test comes first so that the subtraction
  // cannot wrap.
  return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

bool usableSuffix(std::string_view suffix) {
  if (suffix.empty() || suffix.size() > kMaxDnsNameBytes) return false;
  if (suffix.find('.') != std::string_view::npos) return true;
  const auto& names = localNamespaces();
  return std::find(names.begin(), names.end(), suffix) != names.end();
}

localNameKind classifyLocalName(std::string_view name, const std::vector<std::string>& suffixes) {
  if (name.empty()) return localNameKind::nameTunnel;
  if (name.find('.') == std::string_view::npos) return localNameKind::nameLocal;
  for (const std::string& space : localNamespaces()) {
    if (nameWithin(name, space)) return localNameKind::nameLocal;
  }
  // Names inside a private reverse zone; the zone's own name is a public delegation.
  for (const std::string& zone : startopts::startupValues().localReverseZones) {
    if (name != zone && nameWithin(name, zone)) return localNameKind::nameLocal;
  }
  // Reached only when no local rule took the name: even with "lan" as a search suffix, nas.lan is
  // already nameLocal and does not ask the tunnel first.
  for (const std::string& suffix : suffixes) {
    if (nameWithin(name, suffix)) return localNameKind::nameLocalAfter;
  }
  return localNameKind::nameTunnel;
}

}  // namespace korvel::core::localnet
