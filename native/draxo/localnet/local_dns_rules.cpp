/*
 * Turns the JSON text of the DNS overrides into checked rules, or into one error for the whole
 * text. Size, nesting and count are bounded first; then each element is read for its JSON types
 * and checked for its values against the rules accepted before it. Domains are stored normalised,
 * which the duplicate test and later suffix matching rely on.
 */
#include "native/draxo/localnet/local_dns_rules.h"

#include "lib/json/reader.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/text/split.h"
#include "native/draxo/localnet/local_names.h"
#include "native/draxo/startopts/startup_values.h"

#include <algorithm>

namespace korvel::core::localnet {
namespace {

// An array of objects holding a list of texts.
constexpr std::size_t kRulesDepth = 3;

runtime::Error invalid(std::string message) {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, std::move(message));
}

// Looks at JSON types only. A missing key leaves its field empty for checkRule to refuse: an
// object with just the domain corp.lan passes here and fails there for its resolvers.
std::optional<localDNSRule> readRule(const json::Json& item) {
  if (!item.is_object()) return std::nullopt;
  localDNSRule rule;
  if (auto it = item.find("domain"); it != item.end()) {
    if (!it->is_string()) return std::nullopt;
    rule.Domain = it->get<std::string>();
  }
  if (auto it = item.find("resolvers"); it != item.end()) {
    if (!it->is_array()) return std::nullopt;
    for (const json::Json& resolver : *it) {
      if (!resolver.is_string()) return std::nullopt;
      rule.Resolvers.push_back(resolver.get<std::string>());
    }
  }
  return rule;
}

runtime::Error checkRule(localDNSRule& rule, const std::vector<localDNSRule>& earlier) {
  // Normalised in place before the comparison, so "Corp.LAN." after "corp.lan" counts as a repeat.
  rule.Domain = normalizeName(rule.Domain);
  const bool repeated = std::any_of(earlier.begin(), earlier.end(),
                                    [&](const localDNSRule& other) { return other.Domain == rule.Domain; });
  if (rule.Domain.find('.') == std::string::npos || rule.Domain.size() > kMaxDnsNameBytes || repeated) {
    return invalid("invalid local DNS domain");
  }
  if (netstack::IpAddress::parse(rule.Domain)) return invalid("IP is not a DNS domain");
  for (std::string_view label : text::split(rule.Domain, '.')) {
    if (!startopts::validLocalDNSLabel(label)) return invalid("invalid local DNS label");
  }
  if (rule.Resolvers.empty() || rule.Resolvers.size() > kMaxLocalDNSResolvers) {
    return invalid("invalid local DNS resolvers");
  }
  for (const std::string& resolver : rule.Resolvers) {
    const auto address = netstack::IpAddress::parse(resolver);
    // The IPv4 test is not redundant: isLocalAddress also accepts the mapped form
    // ::ffff:192.168.1.53.
    if (!address || !address->isV4() || !isLocalAddress(*address)) {
      return invalid("local DNS requires private IPv4 resolvers");
    }
  }
  return {};
}

}  // namespace

runtime::Result<std::vector<localDNSRule>> parseLocalDNSOverrides(std::string_view raw) {
  if (raw.empty()) return std::vector<localDNSRule>{};
  if (raw.size() > kMaxLocalDNSRulesBytes) return invalid("invalid local DNS rules");
  auto document = json::parseStrict(raw, {.maxDepth = kRulesDepth});
  if (!document || !document->is_array() || document->size() > kMaxLocalDNSRules) {
    return invalid("invalid local DNS rules");
  }
  std::vector<localDNSRule> rules;
  for (const json::Json& item : *document) {
    auto rule = readRule(item);
    if (!rule) return invalid("invalid local DNS rules");
    // The list holds only earlier elements at this point, so a rule is not compared with itself.
    if (auto error = checkRule(*rule, rules)) return error;
    rules.push_back(std::move(*rule));
  }
  return rules;
}

}  // namespace korvel::core::localnet
