#pragma once

// A catalogue city together with the country it belongs to, as lookups, picks, the order
// plan and search results carry them.
//
//   for (const LocationPair& hit : searchLocations(countries, "berlin", "de")) show(hit.city, hit.country);

#include "app/models/vpn_package_model.h"

namespace korvel::app {

struct LocationPair {
  VpnCity city;
  VpnCountry country;

  friend bool operator==(const LocationPair&, const LocationPair&) = default;
};

}  // namespace korvel::app
