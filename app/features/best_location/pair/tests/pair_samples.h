#pragma once

// Measured locations for the pair view's tests, built in code: a country with one package per
// location, an optional latency, and the location text the picked extras are named by.
//
//   LocationLatency de = pair_samples::at("de", "de-fra", 30);           // answered in 30 ms
//   LocationLatency nl = pair_samples::at("nl", "nl-ams", std::nullopt); // no answer

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/features/best_location/controller/location_latency.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app::pair_samples {

inline VpnCountry country(const std::string& id, bool recommended = false, const std::string& name = "") {
  VpnCountry c;
  c.id = id;
  c.flag = id;
  c.recommended = recommended;
  c.names = {VpnNameModel{"en", name.empty() ? "Country " + id : name}};
  return c;
}

inline VpnPackage package(const std::string& id, const std::string& city = "") {
  VpnPackage p;
  p.id = id;
  p.location = "loc-" + id;
  p.cityNames = {VpnNameModel{"en", city.empty() ? "City " + id : city}};
  p.ready = 5;
  p.probeUrl = "https://127.0.0.1:9/" + id;
  p.pricing = {Pricing{.id = "m1", .price = "5.00", .currency = "USD", .term = "1", .period = "month", .pricingId = "p-" + id}};
  return p;
}

inline LocationLatency at(const std::string& countryId, const std::string& packageId, std::optional<int> ms,
                          bool recommended = false) {
  LocationLatency e{.country = country(countryId, recommended), .package = package(packageId)};
  if (ms) e.rtt = std::chrono::milliseconds(*ms);
  return e;
}

inline std::vector<std::string> ids(const std::vector<LocationLatency>& locations) {
  std::vector<std::string> out;
  for (const LocationLatency& e : locations) out.push_back(e.package.id);
  return out;
}

inline std::optional<std::string> id(const std::optional<LocationLatency>& location) {
  if (!location) return std::nullopt;
  return location->package.id;
}

}  // namespace korvel::app::pair_samples
