#include "native/draxo/core/split/domain.h"

#include "lib/text/dns_name.h"

namespace korvel::core::split {

NormalizedDomain NormalizeDomain(std::string_view s) {
  if (s.size() > text::kMaxDnsNameBytes) return {};
  constexpr std::string_view kWildcard = "*.";
  if (s.starts_with(kWildcard)) {
    const std::string_view rest = s.substr(kWildcard.size());
    if (text::isDnsName(rest, text::DnsLetters::lowerOnly, 1)) return {std::string(rest), true};
    return {std::string(s), false};
  }
  return {std::string(s), text::isDnsName(s, text::DnsLetters::lowerOnly, 2)};
}

}  // namespace korvel::core::split
