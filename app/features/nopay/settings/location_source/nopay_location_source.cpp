/*
 * Holds what sources share: two lookups between option ids and catalogue places, and a default
 * applyAs that hands over to the source's own apply. locate goes from an id to its place, exitOf
 * from a chosen place back to an id.
 */
#include "app/features/nopay/settings/location_source/nopay_location_source.h"

#include <utility>

namespace korvel::app {

// The tap is dropped here, so a source that has to record it must override this method.
toolkit::async::Task<bool> NopayLocationSource::applyAs(std::string optionId, toolkit::ui::BuildContext& context, NpTarget) {
  return apply(std::move(optionId), context);
}

std::optional<LocationPair> NopayLocationSource::locate(const std::vector<VpnCountry>& countries,
                                                        const std::optional<std::string>& optionId) {
  if (!optionId) return std::nullopt;
  for (const VpnCountry& country : countries) {
    for (const VpnCity& city : country.cities()) {
      for (const VpnPackage& package : city.packages) {
        if (package.id == *optionId) return LocationPair{.city = city, .country = country};
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> NopayLocationSource::exitOf(const std::optional<VpnCountry>& country,
                                                       const std::optional<VpnCity>& city) const {
  if (city) {
    // Checked before the default package, so that choosing the city in use does not switch to
    // another of its packages.
    if (const std::optional<std::string> inUse = currentId()) {
      for (const VpnPackage& package : city->packages) {
        if (package.id == *inUse) return inUse;
      }
    }
    if (std::optional<VpnPackage> package = city->defaultPackage()) return package->id;
  }
  // Also reached when a city was given but has no default package.
  if (country) {
    if (std::optional<VpnPackage> package = country->defaultPackage()) return package->id;
  }
  return std::nullopt;
}

}  // namespace korvel::app
