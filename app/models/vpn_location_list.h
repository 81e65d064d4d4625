#pragma once

// The location catalogue as the backend sends it: every country with its orderable
// locations (read by getFullPackageList, full_package_list.h, and getAvailableLocations).
//
//   for (const VpnCountry& c : *list.data()) for (const VpnPackage& p : c.packages) ...
//
// A package is read leniently: "location" (a text, none otherwise), "names" and "city_names"
// (lists of {"lang", "name"} objects; other elements are skipped).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/support/country_names.h"
#include "lib/json/json.h"

namespace korvel::app {

// The city name without a numbered variant at its end ("Berlin-2" -> "Berlin").
std::string cleanCityName(std::string_view name);

struct VpnPackage {
  std::optional<std::string> location;
  std::vector<LanguageName> names;
  std::vector<LanguageName> cityNames;

  // The city names when there are any, else the names, each cleaned of a variant number.
  std::vector<LanguageName> displayCityNames() const;

  static VpnPackage fromJson(const json::Json& value);
};

struct VpnCountry {
  std::vector<VpnPackage> packages;

  // "packages": the object elements of the list.
  static VpnCountry fromJson(const json::Json& value);
};

// The countries of a reply body {"status": "success", "data": [...]}: the object elements of
// "data"; none for any other body.
std::optional<std::vector<VpnCountry>> vpnCountriesFromBody(const json::Json& body);

}  // namespace korvel::app
