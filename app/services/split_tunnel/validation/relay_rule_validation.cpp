#include "app/services/split_tunnel/validation/relay_rule_validation.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/services/split_tunnel/validation/target_text.h"
#include "lib/netstack/ip/ip_address.h"
#include "lib/netstack/ip/ip_prefix.h"
#include "lib/text/ascii_case.h"
#include "lib/text/ascii_class.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

using netstack::IpAddress;
using netstack::IpPrefix;

using text::isAsciiDigit;
using text::isAsciiLetter;

// The length of a leading URL scheme and its "://" ("^[a-zA-Z][a-zA-Z0-9+.-]*://"), or 0.
std::size_t schemeLength(std::string_view text) {
  if (text.empty() || !isAsciiLetter(text.front())) return 0;
  std::size_t i = 1;
  while (i < text.size() && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]) || text[i] == '+' || text[i] == '.' ||
                             text[i] == '-')) {
    ++i;
  }
  return text.substr(i).starts_with("://") ? i + 3 : 0;
}

// "^(\*|label)(\.label)*\.[a-z]{2,63}$" on a lower-cased text.
bool isDomainPattern(std::string_view host) {
  const std::vector<std::string_view> labels = text::split(host, '.');
  if (labels.size() < 2) return false;
  if (labels.front() != "*" && !target_text::isDomainLabel(labels.front())) return false;
  for (std::size_t i = 1; i + 1 < labels.size(); ++i) {
    if (!target_text::isDomainLabel(labels[i])) return false;
  }
  const std::string_view last = labels.back();
  return last.size() >= 2 && last.size() <= 63 && std::all_of(last.begin(), last.end(), [](char c) {
           return c >= 'a' && c <= 'z';
         });
}

void dropTrailing(std::string& text, std::string_view characters) {
  while (!text.empty() && characters.find(text.back()) != std::string_view::npos) {
    text.pop_back();
    text = std::string(text::trim(text));
  }
}

// The host of "[v6]:port", "[v6", "host:port"; anything else as it stands.
std::string stripBracketsAndPort(std::string_view host) {
  const std::string_view t = text::trim(host);
  if (t.starts_with('[')) {
    const std::size_t close = t.find(']');
    return std::string(close == std::string_view::npos ? t.substr(1) : t.substr(1, close - 1));
  }
  if (std::count(t.begin(), t.end(), ':') == 1) {
    const std::size_t colon = t.find(':');
    if (target_text::signedDecimal(t.substr(colon + 1))) return std::string(t.substr(0, colon));
  }
  return std::string(t);
}

RelayRuleValidation valid(RelayRuleTargetType type, std::string normalized) {
  return {.isValid = true, .targetType = type, .normalized = std::move(normalized), .errorKey = ""};
}

}  // namespace

const RelayRuleValidation& RelayRuleValidation::empty() {
  static const RelayRuleValidation result{.errorKey = "relay_rule_error_empty"};
  return result;
}

const RelayRuleValidation& RelayRuleValidation::invalid() {
  static const RelayRuleValidation result{.errorKey = "relay_rule_error_invalid"};
  return result;
}

RelayRuleValidation RelayRoutingRuleValidator::validate(std::string_view target) {
  std::string t(text::trim(target));
  if (t.empty()) return RelayRuleValidation::empty();
  t.erase(0, schemeLength(t));
  dropTrailing(t, "/.");
  const std::vector<std::string_view> parts = text::split(t, '/');
  if (parts.size() == 2 && !text::trim(parts[1]).empty()) {
    const std::optional<std::int64_t> prefix = target_text::signedDecimal(text::trim(parts[1]));
    const std::optional<IpAddress> address = IpAddress::parse(stripBracketsAndPort(parts[0]));
    if (!prefix || !address) return RelayRuleValidation::invalid();
    if (*prefix < 0 || *prefix > static_cast<std::int64_t>(address->size() * 8)) return RelayRuleValidation::invalid();
    const IpPrefix network = IpPrefix::networkOf(*address, static_cast<std::uint8_t>(*prefix));
    return valid(RelayRuleTargetType::ip, network.toString());
  }
  std::string host(text::trim(parts[0]));
  dropTrailing(host, ".");
  host = stripBracketsAndPort(host);
  if (IpAddress::parse(host)) return valid(RelayRuleTargetType::ip, host);
  const std::string lowered = text::asciiLower(host);
  if (lowered.size() >= 254 || !isDomainPattern(lowered)) return RelayRuleValidation::invalid();
  return valid(RelayRuleTargetType::domain, lowered);
}

std::optional<std::string> RelayRoutingRuleValidator::canonicalCidr(std::string_view target) {
  const RelayRuleValidation result = validate(target);
  if (!result.isValid || result.targetType != RelayRuleTargetType::ip) return std::nullopt;
  if (result.normalized->find('/') != std::string::npos) return result.normalized;
  const std::optional<IpAddress> address = IpAddress::parse(*result.normalized);
  return *result.normalized + (address && address->isV6() ? "/128" : "/32");
}

bool RelayRoutingRuleValidator::sameTarget(std::string_view a, std::string_view b) {
  const std::optional<std::string> first = canonicalCidr(a);
  const std::optional<std::string> second = canonicalCidr(b);
  if (first && second) return *first == *second;
  return text::trimmedAsciiLower(a) == text::trimmedAsciiLower(b);
}

}  // namespace korvel::app
