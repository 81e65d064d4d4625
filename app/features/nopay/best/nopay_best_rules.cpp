#include "app/features/nopay/best/nopay_best_rules.h"

#include <set>
#include <utility>

#include "app/features/nopay/settings/location_source/nopay_location_source.h"
#include "app/localization/catalog_names.h"

namespace korvel::app {
namespace {

bool measurable(const VpnPackage& package) {
  return package.probeUrl && !package.probeUrl->empty() && package.location && !package.location->empty();
}

}  // namespace

std::vector<LocationLatency> nopayPerCity(const std::vector<LocationLatency>& entries) {
  std::set<std::pair<std::string, std::string>> seen;
  std::vector<LocationLatency> kept;
  for (const LocationLatency& entry : entries) {
    if (seen.insert({entry.country.id, entry.package.cityId()}).second) kept.push_back(entry);
  }
  return kept;
}

bool nopayIsCurrent(const LocationLatency& entry, const std::optional<std::string>& currentId,
                    const std::vector<VpnCountry>& countries) {
  if (!currentId) return false;
  if (entry.package.id == *currentId) return true;
  const std::optional<LocationPair> place = NopayLocationSource::locate(countries, currentId);
  return place && place->country.id == entry.country.id && place->city.id == entry.package.cityId();
}

std::string nopayLabel(const VpnPackage& package, const std::vector<NopayLocationOption>& options) {
  for (const NopayLocationOption& option : options) {
    if (option.id == package.id && !option.label.empty()) return option.label;
  }
  if (package.location && !package.location->empty()) return *package.location;
  return package.id;
}

std::string nopayCountryName(const VpnCountry& country, const std::string& language) {
  return country.displayName(language);
}

std::string nopayCityName(const VpnPackage& package, const std::string& language) {
  return localizedCatalogName(languageNames(package.displayCityNames()), language).value_or("");
}

std::string nopayPlace(const LocationLatency& entry, const std::string& language) {
  const std::string country = nopayCountryName(entry.country, language);
  const std::string city = nopayCityName(entry.package, language);
  return !city.empty() && city != country ? city : country;
}

int nopayMeasurableCities(const std::vector<VpnCountry>& countries) {
  std::set<std::pair<std::string, std::string>> cities;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) {
      if (measurable(package)) cities.insert({country.id, package.cityId()});
    }
  }
  return static_cast<int>(cities.size());
}

int nopayMeasurablePackages(const std::vector<VpnCountry>& countries) {
  int count = 0;
  for (const VpnCountry& country : countries) {
    for (const VpnPackage& package : country.packages) count += measurable(package) ? 1 : 0;
  }
  return count;
}

}  // namespace korvel::app
