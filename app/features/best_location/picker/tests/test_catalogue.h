#pragma once

// Catalogues for the picker's tests and benchmark: countries of priced packages built in code,
// each package with its location and, unless told otherwise, a probe address on loopback.
//
//   VpnCountry de = test_catalogue::country("de", "Germany", {test_catalogue::package("1", "fra-1", "Frankfurt")});
//   std::vector<VpnCountry> big = test_catalogue::large(100, 4);

#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"

namespace korvel::app::test_catalogue {

inline std::string probeUrlOf(const std::string& location) { return "https://127.0.0.1:9/" + location; }

inline VpnPackage package(const std::string& id, const std::string& location, const std::string& city,
                          std::optional<std::string> probeUrl = std::string("auto")) {
  VpnPackage p;
  p.id = id;
  p.location = location;
  p.cityNames = {VpnNameModel{"en", city}};
  p.names = {VpnNameModel{"en", city}};
  p.ready = 5;
  if (probeUrl) p.probeUrl = *probeUrl == "auto" ? probeUrlOf(location) : *probeUrl;
  p.pricing = {Pricing{.id = "m1", .price = "5.00", .currency = "USD", .term = "1", .period = "month", .pricingId = "p-" + id}};
  return p;
}

inline VpnCountry country(const std::string& id, const std::string& englishName, std::vector<VpnPackage> packages,
                          std::optional<std::string> flag = std::nullopt) {
  VpnCountry c;
  c.id = id;
  c.flag = flag.value_or(id);
  c.names = {VpnNameModel{"en", englishName}};
  c.packages = std::move(packages);
  if (!c.packages.empty()) c.defaultPackageId = c.packages.front().id;
  return c;
}

// Two-letter codes of real countries, so that flags and built-in names exist.
inline const std::vector<std::string>& countryCodes() {
  static const std::vector<std::string> codes = {
      "ad", "ae", "al", "am", "ar", "at", "au", "az", "ba", "bd", "be", "bg", "bh", "bo", "br", "by", "ca",
      "ch", "cl", "cn", "co", "cr", "cy", "cz", "de", "dk", "do", "dz", "ec", "ee", "eg", "es", "fi", "fr",
      "gb", "ge", "gr", "gt", "hk", "hn", "hr", "hu", "id", "ie", "il", "in", "iq", "is", "it", "jm", "jo",
      "jp", "ke", "kg", "kh", "kr", "kw", "kz", "la", "lb", "li", "lk", "lt", "lu", "lv", "ma", "md", "me",
      "mk", "mn", "mt", "mx", "my", "ng", "nl", "no", "np", "nz", "om", "pa", "pe", "ph", "pk", "pl", "pt",
      "py", "qa", "ro", "rs", "sa", "se", "sg", "si", "sk", "th", "tn", "tr", "tw", "ua", "us", "uy", "uz",
      "ve", "vn", "za"};
  return codes;
}

// `countries` countries (at most as many as countryCodes) of `cities` cities each, one
// package per city; every fifth country recommended, every seventh with the Russia warning.
inline std::vector<VpnCountry> large(int countries, int cities) {
  std::vector<VpnCountry> list;
  const std::vector<std::string>& codes = countryCodes();
  for (int i = 0; i < countries && i < static_cast<int>(codes.size()); ++i) {
    const std::string& code = codes[static_cast<std::size_t>(i)];
    std::vector<VpnPackage> packages;
    for (int j = 0; j < cities; ++j) {
      const std::string city = "City " + code + " " + std::string(1, static_cast<char>('A' + j));
      packages.push_back(package(std::to_string(i * 100 + j), code + "-" + std::to_string(j + 1), city));
    }
    VpnCountry c = country(code, "Country " + code, std::move(packages));
    c.recommended = i % 5 == 0;
    c.ruWarning = i % 7 == 3;
    if (i % 4 == 1) c.ruReach = "ok";
    list.push_back(std::move(c));
  }
  return list;
}

}  // namespace korvel::app::test_catalogue
