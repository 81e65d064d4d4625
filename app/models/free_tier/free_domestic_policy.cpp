/*
 * Reads a policy from JSON strictly and writes it back in the same shape. One bad member or one
 * bad domain rejects the whole policy, so a partly read list is never returned.
 */
#include "app/models/free_tier/free_domestic_policy.h"

#include <algorithm>
#include <regex>

namespace korvel::app {

bool FreeDomesticPolicy::isCountryCode(const std::string& code) {
  return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool FreeDomesticPolicy::isDirectDomain(const std::string& host) {
  // Needs at least one dot, lower-case labels of 1 to 63 characters with no hyphen at either end,
  // and a last label of letters or an "xn--" form. "example.com" passes; "localhost",
  // "Example.com" and a numeric last label fail.
  static const std::regex kHost("^(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\\.)+(?:[a-z]{2,63}|xn--[a-z0-9-]{1,59})$");
  return !host.empty() && host.size() <= kMaxDomainLength && std::regex_match(host, kHost);
}

std::optional<FreeDomesticPolicy> FreeDomesticPolicy::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto version = value.find("version");
  const auto country = value.find("country_code");
  const auto domains = value.find("direct_domains");
  // The order of tests matters: the iterator may be dereferenced only after the end test, and
  // get_ref throws unless the value is a string.
  if (version == value.end() || !version->is_string() || version->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  if (country == value.end() || !country->is_string() || !isCountryCode(country->get<std::string>())) {
    return std::nullopt;
  }
  // The limit counts the elements as sent, before duplicates are dropped.
  if (domains == value.end() || !domains->is_array() || domains->size() > kMaxDomains) return std::nullopt;
  FreeDomesticPolicy policy;
  policy.version = version->get<std::string>();
  policy.countryCode = country->get<std::string>();
  for (const json::Json& domain : *domains) {
    if (!domain.is_string()) return std::nullopt;
    const std::string& name = domain.get_ref<const std::string&>();
    if (!isDirectDomain(name)) return std::nullopt;
    // Keeps the first of equal names, in the order sent. The scan is quadratic, but kMaxDomains
    // bounds it.
    if (std::find(policy.directDomains.begin(), policy.directDomains.end(), name) == policy.directDomains.end()) {
      policy.directDomains.push_back(name);
    }
  }
  return policy;
}

json::Json FreeDomesticPolicy::toJson() const {
  // Created as an array explicitly so that an empty list is written as [] and not as null, which
  // fromJson would reject.
  json::Json domains = json::Json::array();
  for (const std::string& d : directDomains) domains.push_back(d);
  return json::Json{{"version", version}, {"country_code", countryCode}, {"direct_domains", std::move(domains)}};
}

}  // namespace korvel::app
