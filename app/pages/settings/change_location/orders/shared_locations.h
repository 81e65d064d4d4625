#pragma once

// Where shared seats are on sale: the catalogue narrowed to what a shared slot can be
// ordered at, and the preselection of a location from a purchase entry's hints.
//
//   std::vector<VpnCountry> shared = sharedSlotCountries(countries);
//   std::optional<LocationPair> hinted = pickSharedLocation(countries, "Frankfurt", "de", true);

#include <optional>
#include <string>
#include <vector>

#include "app/models/location_pair.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// Some price of the package carries a shared quote that is available.
bool sharedOnSale(const VpnPackage& package);

// Each country with only its packages on shared sale (every other field unchanged); countries
// left without packages are dropped.
std::vector<VpnCountry> sharedSlotCountries(const std::vector<VpnCountry>& countries);

// The location the hints name: with a country hint (a flag code), the first country of that
// flag with a qualifying city whose id or name matches the city hint, else that country's sold
// city; then the first recommended country with a sold city, then any other. Hints compare
// trimmed, lower-cased, with white space runs as one blank. A city qualifies when it has a
// default package (on shared sale when `sharedOnly`).
std::optional<LocationPair> pickSharedLocation(const std::vector<VpnCountry>& countries,
                                               const std::optional<std::string>& cityHint,
                                               const std::optional<std::string>& countryHint, bool sharedOnly);

}  // namespace korvel::app
