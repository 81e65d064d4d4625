#pragma once

// The full location catalogue of the backend: every country with its orderable locations,
// GET "<base>/packages/full-list", usable without an account.
//
//   DataOrFailure<std::vector<VpnCountry>> list = co_await getFullPackageList();
//   for (const VpnCountry& c : *list.data()) for (const VpnPackage& p : c.packages) ...
//
// A package is read leniently: "location" (a text, none otherwise), "names" and "city_names"
// (lists of {"lang", "name"} objects; other elements are skipped).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/support/country_names.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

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

// Data on success; a failure for a failed request, a reply that is no success or holds no
// list, or a sign-in or sign-out while it ran.
toolkit::async::Future<DataOrFailure<std::vector<VpnCountry>>> getFullPackageList();

}  // namespace korvel::app
