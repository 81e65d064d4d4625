#pragma once

// FreeDomesticPolicy: the home-country policy of a free session — which sites of the user's
// own country go direct instead of through the free tunnel. The free tier compares a
// policy's version, country code and domain list (in order) with what a signed profile
// says.
//
//   std::optional<FreeDomesticPolicy> p = FreeDomesticPolicy::fromJson(
//       {{"version", "de-2026.3"}, {"country_code", "DE"}, {"direct_domains", {"bund.de"}}});
//
// fromJson answers none when any part is invalid: a version that is no non-empty text, a
// country code that is not two upper-case letters, direct domains that are not a list of at
// most 2000 texts, or one domain that is not a lower-case host name of at most 253
// characters with at least one dot and a final label of 2 to 63 letters (or an IDNA "xn--"
// label). Nothing is trimmed or lower-cased; repeated domains are dropped (the first stays
// in place).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct FreeDomesticPolicy {
  static constexpr std::size_t kMaxDomains = 2000;
  static constexpr std::size_t kMaxDomainLength = 253;

  std::string version;
  std::string countryCode;
  std::vector<std::string> directDomains;

  static std::optional<FreeDomesticPolicy> fromJson(const json::Json& value);
  // {"version", "country_code", "direct_domains"}.
  json::Json toJson() const;
  // Two upper-case ASCII letters.
  static bool isCountryCode(const std::string& code);
  // A lower-case host name as a direct domain must be written.
  static bool isDirectDomain(const std::string& host);

  bool operator==(const FreeDomesticPolicy&) const = default;
};

}  // namespace korvel::app
