/*
 * Looks up catalogue entries by id, turns them into display labels and compares the chosen cities
 * with those of a restored order. The searches walk `countries` in its own order and stop at the
 * first hit, so an id that occurs twice resolves to the earlier entry. selectRuAlternative is the
 * one function here that changes state, and it does so through rebuild.
 */
#include <utility>

#include "app/pages/settings/change_location/state/change_location_state.h"
#include "app/localization/catalog_names.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<LocationPair> ChangeLocationState::findCity(const std::string& countryId, const FindCityArgs& args) const {
  for (const VpnCountry& country : countries) {
    if (!countryId.empty() && country.id != countryId) continue;
    for (const VpnCity& city : country.cities()) {
      // Both tests run on one city before the next is looked at, so position beats kind of match:
      // if the first city carries `packageId` and the second has `cityId`, the first is returned.
      // With neither id given nothing matches.
      bool matches = args.cityId && city.id == *args.cityId;
      if (!matches && args.packageId) {
        for (const VpnPackage& package : city.packages) {
          if (package.id == *args.packageId) matches = true;
        }
      }
      if (matches) return LocationPair{.city = city, .country = country};
    }
  }
  return std::nullopt;
}

std::optional<LocationLatency> ChangeLocationState::exitByPackage(const std::string& packageId) const {
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      if (package.id == packageId) return LocationLatency{.country = country, .package = package};
    }
  }
  return std::nullopt;
}

bool ChangeLocationState::isHomeCountry(const VpnCountry& country) {
  // The flag is trimmed and lower-cased, so " RU " counts as home even without the mark.
  return country.clientCountry || text::asciiLower(text::trim(country.flag)) == "ru";
}

std::string ChangeLocationState::countryLabel(const VpnCountry& country) const {
  const std::string code = text::asciiLower(country.flag);
  if (std::optional<std::string> name = localizedCatalogName(languageNames(country.names), uiLanguage(), code))
    return *name;
  return country.id;
}

std::string ChangeLocationState::cityLabel(const VpnCity& city) const {
  if (std::optional<std::string> name = localizedCatalogName(languageNames(city.names), uiLanguage())) return *name;
  return city.id;
}

RouteLeg ChangeLocationState::routeLeg(const VpnCountry& country, const VpnCity& city) const {
  return RouteLeg{.city = cityLabel(city), .country = countryLabel(country), .flag = text::asciiLower(country.flag)};
}

bool ChangeLocationState::selectRuAlternative(const RuClosedAlternative& alternative) {
  for (const VpnCountry& country : countries) {
    if (country.id != alternative.groupId) continue;
    for (const VpnCity& city : country.cities()) {
      bool matches = alternative.cityId && city.id == *alternative.cityId;
      for (const VpnPackage& package : city.packages) {
        if (package.id == alternative.packageId) matches = true;
      }
      if (!matches) continue;
      // The lambda holds references to the loop's country and city, so it has to run before
      // rebuild returns.
      rebuild([&] {
        selectedCountry = country;
        selectedCity = city;
        error.reset();
      });
      return true;
    }
  }
  return false;
}

bool ChangeLocationState::kitUnchanged() const {
  if (!pendingCityIds) return false;
  std::vector<std::string> chosen;
  if (buildingPlan()) {
    for (const LocationPair& pick : picks) chosen.push_back(pick.city.id);
  } else if (selectedCity) {
    chosen.push_back(selectedCity->id);
  }
  // The comparison includes order and length: picks A, B against a pending B, A count as changed.
  // With nothing selected `chosen` is empty and equals only an empty pending list.
  return chosen == *pendingCityIds;
}

bool ChangeLocationState::keepServerSplit() const {
  if (!props().pendingOrder) return false;
  if (!props().pendingOrder->split) return true;
  return kitUnchanged();
}

}  // namespace korvel::app
