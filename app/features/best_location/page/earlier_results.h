#pragma once

// The locations measured earlier that the intro view lists: per country and city the
// lowest cached latency younger than 24 hours, the five lowest of them, fewest milliseconds
// first.
//
//   for (const EarlierResult& row : earlierResults(controller.countries())) show(row.package, row.rtt);

#include <cstddef>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/locations/location_rtt_cache.h"

namespace korvel::app {

struct EarlierResult {
  VpnCountry country;
  VpnPackage package;
  LocationRtt rtt;
};

inline constexpr std::size_t kEarlierResultsShown = 5;

// From LocationRttCache, in catalogue order within equal latencies: the first package of a
// country and city id keeps its place unless a later one is strictly faster.
std::vector<EarlierResult> earlierResults(const std::vector<VpnCountry>& countries);

}  // namespace korvel::app
