#include "native/draxo/core/split/matcher.h"

#include <algorithm>
#include <utility>

#include "lib/text/ascii_case.h"
#include "native/draxo/core/split/domain.h"

namespace korvel::core::split {

runtime::Result<Matcher> NewMatcher(Plan plan) {
  Matcher matcher(std::move(plan));
  const std::vector<Route>& rules = matcher._plan->Rules;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    for (const std::string& network : rules[i].Networks) {
      auto prefix = netstack::IpPrefix::parse(network);
      if (!prefix) return prefix.error();
      matcher._prefixes.try_emplace(prefix->masked(), i);
    }
    for (const std::string& domain : rules[i].Domains) {
      NormalizedDomain normalized = NormalizeDomain(domain);
      if (!normalized.ok) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid domain");
      matcher._domains.try_emplace(std::move(normalized.name), i);
    }
  }
  return matcher;
}

std::size_t Matcher::index(std::string_view host) const {
  if (const auto address = netstack::IpAddress::parseIgnoringZone(host)) return indexOfAddress(address->unmapped());
  return indexOfName(host);
}

std::size_t Matcher::indexOfAddress(const netstack::IpAddress& address) const {
  std::size_t best = _plan->Rules.size();
  if (_prefixes.empty()) return best;
  const auto maxLength = static_cast<std::uint8_t>(address.size() * 8);
  for (unsigned length = 0; length <= maxLength; ++length) {
    const auto found = _prefixes.find(netstack::IpPrefix::networkOf(address, static_cast<std::uint8_t>(length)));
    if (found != _prefixes.end()) best = std::min(best, found->second);
  }
  return best;
}

std::size_t Matcher::indexOfName(std::string_view host) const {
  std::size_t best = _plan->Rules.size();
  if (_domains.empty()) return best;
  std::string name = text::asciiLower(host);
  if (name.ends_with('.')) name.pop_back();
  std::string_view rest = name;
  while (true) {
    const auto found = _domains.find(rest);
    if (found != _domains.end()) best = std::min(best, found->second);
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) break;
    rest.remove_prefix(dot + 1);
  }
  return best;
}

const std::string& Matcher::DestinationFor(std::string_view host, std::string_view ip) const {
  const std::size_t i = std::min(index(host), index(ip));
  if (i >= _plan->Rules.size()) return _plan->Others;
  return _plan->Rules[i].Destination;
}

bool Matcher::HasDomain(std::string_view host) const { return indexOfName(host) < _plan->Rules.size(); }

}  // namespace korvel::core::split
