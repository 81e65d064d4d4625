/*
 * Tells whether a host or address belongs to the service itself, and which block rule covers one.
 * fromPlan() fills the index once from a plan, and pattern() then only reads it. Both kinds of
 * lookup pass the host through hostKey() first, so the name comparisons after it can be exact.
 */
#include "native/draxo/split/block/block_index.h"

#include "lib/text/ascii_case.h"
#include "native/draxo/core/split/domain.h"
#include "native/draxo/split/block/protected_networks.h"

namespace korvel::core::split {
namespace {

std::string hostKey(std::string_view host) {
  std::string key = text::asciiLower(host);
  if (!key.empty() && key.back() == '.') key.pop_back();
  return key;
}

bool underDomain(std::string_view name, std::string_view domain) {
  if (name == domain) return true;
  // The dot test keeps to whole labels: "notkorvelvpn.com" ends with "korvelvpn.com" but has a 't'
  // before it, so it fails. The size test must come first, or the index could wrap below zero.
  return name.size() > domain.size() && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

}  // namespace

bool splitProtected(std::string_view host, const std::optional<netstack::IpAddress>& address) {
  const std::string name = hostKey(host);
  for (std::string_view domain : kSplitProtectedDomains) {
    if (underDomain(name, domain)) return true;
  }
  return address && splitProtectedNetwork(*address);
}

bool splitCompanyDevice(std::string_view deviceId) {
  return deviceId.size() == 32 && text::startsWithIgnoringAsciiCase(deviceId, "c0b0c0b0");
}

splitBlockIndex splitBlockIndex::fromPlan(const Plan& plan) {
  splitBlockIndex index;
  for (const Route& rule : plan.Rules) {
    if (rule.Destination != "block") continue;
    for (const std::string& domain : rule.Domains) {
      auto normalized = NormalizeDomain(domain);
      if (normalized.ok) index._domains.insert(std::move(normalized.name));
    }
    for (const std::string& network : rule.Networks) {
      auto prefix = netstack::IpPrefix::parse(network);
      if (prefix && prefix->lengthValid()) index._prefixes.push_back(prefix->masked());
    }
  }
  return index;
}

std::string splitBlockIndex::pattern(std::string_view host, const std::optional<netstack::IpAddress>& address) const {
  const std::string name = hostKey(host);
  std::string_view rest = name;
  // Drops one leading label a round: "x.y.ads.example", "y.ads.example", then "ads.example", which
  // is in the set. A name's last label is tried too before the loop ends.
  while (!rest.empty()) {
    if (_domains.contains(rest)) return std::string(rest);
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  if (address) {
    const netstack::IpAddress ip = address->unmapped();
    const netstack::IpPrefix* best = nullptr;
    for (const auto& prefix : _prefixes) {
      // The strict comparison leaves the earlier prefix in place when lengths are equal.
      if (prefix.contains(ip) && (!best || prefix.length > best->length)) best = &prefix;
    }
    if (best) return best->toString();
  }
  // Nothing matched: the host goes back as the caller spelled it, not as the lowered key.
  return std::string(host);
}

}  // namespace korvel::core::split
