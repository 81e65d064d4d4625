#pragma once

// How the test drive's best-location page reduces, names and counts measured locations:
//
//   nopayPerCity(outcome.entries)                 // first entry of each country and city
//   nopayIsCurrent(entry, source.currentId(), controller.countries())
//   nopayLabel(entry.package, engine.locationOptions())   // the option's label, else the location
//   nopayPlace(entry, "ar")                      // the city name, else the country name
//   nopayMeasurableCities(countries)             // distinct cities that can be measured
//   nopayMeasurablePackages(countries)           // the same packages, duplicates counted

#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/features/nopay/engine/switches/nopay_location_option.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// In order, the first entry of each (country id, city id) pair.
std::vector<LocationLatency> nopayPerCity(const std::vector<LocationLatency>& entries);

// Whether the entry is the location in use: its package is the current one, or it lies in
// the city and country that carry the current package.
bool nopayIsCurrent(const LocationLatency& entry, const std::optional<std::string>& currentId,
                    const std::vector<VpnCountry>& countries);

// The label of the option with the package's id when not empty; else the package's location
// name; else the package id.
std::string nopayLabel(const VpnPackage& package, const std::vector<NopayLocationOption>& options);

// The country's display name and the package's city name (empty when it has none) in the
// language.
std::string nopayCountryName(const VpnCountry& country, const std::string& language);
std::string nopayCityName(const VpnPackage& package, const std::string& language);
// The city name when not empty and different from the country name; else the country name.
std::string nopayPlace(const LocationLatency& entry, const std::string& language);

// Packages with a non-empty probe URL and a non-empty location name: how many distinct
// (country id, city id) pairs they make, and how many there are.
int nopayMeasurableCities(const std::vector<VpnCountry>& countries);
int nopayMeasurablePackages(const std::vector<VpnCountry>& countries);

}  // namespace korvel::app
