/*
 * Picks the packages to probe in two groups, home and foreign, and joins them with home first.
 * Both groups skip packages that cannot be measured, and the result is empty unless each group has
 * at least one.
 */
#include "app/features/autofix/network/autofix_reach_selection.h"

#include "app/features/best_location/probes/https_location_probe.h"

namespace korvel::app {

namespace {

bool measurable(const VpnPackage& package) {
  return package.location && !package.location->empty() && HttpsLocationProbe::targetFor(package).has_value();
}

}  // namespace

std::vector<VpnPackage> selectReachPackages(const std::vector<VpnCountry>& countries) {
  std::vector<VpnPackage> home;
  for (const VpnCountry& country : countries) {
    if (!country.clientCountry) continue;
    for (const VpnPackage& package : country.packages) {
      // The limit spans all home countries together: three countries with one measurable package
      // each yield the first two.
      if (home.size() < kReachHomePackages && measurable(package)) home.push_back(package);
    }
  }
  // These pointers refer into the caller's list, so nothing is copied for ordering; the two passes
  // keep catalogue order within each group.
  std::vector<const VpnCountry*> foreignCountries;
  for (const VpnCountry& country : countries) {
    if (!country.clientCountry && country.recommended) foreignCountries.push_back(&country);
  }
  for (const VpnCountry& country : countries) {
    if (!country.clientCountry && !country.recommended) foreignCountries.push_back(&country);
  }
  std::vector<VpnPackage> foreign;
  for (const VpnCountry* country : foreignCountries) {
    if (foreign.size() >= kReachForeignPackages) break;
    for (const VpnPackage& package : country->packages) {
      if (measurable(package)) {
        foreign.push_back(package);
        // One package per country, so that the foreign probes spread over different countries.
        break;
      }
    }
  }
  if (home.empty() || foreign.empty()) return {};
  home.insert(home.end(), foreign.begin(), foreign.end());
  return home;
}

}  // namespace korvel::app
