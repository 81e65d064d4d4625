#pragma once

// Which catalogue locations the trouble-shooter probes from here: the first 2 measurable
// packages of the countries marked as the client's own (catalogue order), and the first
// measurable package of each other country, recommended countries first, up to 4. A
// package is measurable when it has a location code and a probe address. Without a home
// package or without a foreign package nothing is probed.
//
//   std::vector<VpnPackage> probed = selectReachPackages(countries);   // home first

#include <vector>

#include "app/models/vpn_package_model.h"

namespace korvel::app {

inline constexpr std::size_t kReachHomePackages = 2;
inline constexpr std::size_t kReachForeignPackages = 4;

std::vector<VpnPackage> selectReachPackages(const std::vector<VpnCountry>& countries);

}  // namespace korvel::app
