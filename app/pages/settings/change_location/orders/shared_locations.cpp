/*
 * Narrows the catalogue to packages with an available shared quote and picks a starting location
 * from loose text hints. Both the narrowing and the pick rest on sharedOnSale, the pick only when
 * sharedOnly is set. The pick tries the hinted country first and then falls back to the rest of
 * the catalogue.
 */
#include "app/pages/settings/change_location/orders/shared_locations.h"

#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Trimmed, lower-cased, every run of white space one blank.
std::string normalised(std::string_view text) {
  const std::string lower = text::asciiLower(text::trim(text));
  std::string out;
  out.reserve(lower.size());
  // A blank is written only when another character follows, so "New   York" becomes "new york" and
  // no blank can end the result.
  bool blank = false;
  for (const char c : lower) {
    if (text::isAsciiSpace(c)) {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

// Judges the default package alone: with sharedOnly, a city whose other packages are on shared
// sale still fails.
bool qualifies(const VpnCity& city, bool sharedOnly) {
  const std::optional<VpnPackage> package = city.defaultPackage();
  return package.has_value() && (!sharedOnly || sharedOnSale(*package));
}

// The country's default city when it qualifies, else its first city that does.
std::optional<VpnCity> soldCity(const VpnCountry& country, bool sharedOnly) {
  if (std::optional<VpnCity> city = country.defaultCity(); city && qualifies(*city, sharedOnly)) return city;
  for (VpnCity& city : country.cities()) {
    if (qualifies(city, sharedOnly)) return std::move(city);
  }
  return std::nullopt;
}

bool cityMatches(const VpnCity& city, const std::string& hint) {
  if (normalised(city.id) == hint) return true;
  for (const VpnNameModel& name : city.names) {
    if (normalised(name.name) == hint) return true;
  }
  return false;
}

}  // namespace

bool sharedOnSale(const VpnPackage& package) {
  for (const Pricing& price : package.pricing) {
    if (price.sharedVpn && price.sharedVpn->available) return true;
  }
  return false;
}

// Filters a copy of each country, so the caller's catalogue keeps its packages.
std::vector<VpnCountry> sharedSlotCountries(const std::vector<VpnCountry>& countries) {
  std::vector<VpnCountry> kept;
  for (const VpnCountry& country : countries) {
    VpnCountry reduced = country;
    reduced.packages.clear();
    for (const VpnPackage& package : country.packages) {
      if (sharedOnSale(package)) reduced.packages.push_back(package);
    }
    if (!reduced.packages.empty()) kept.push_back(std::move(reduced));
  }
  return kept;
}

// The city hint counts only together with a country hint. For "de" and "Frankfurt", a first
// matching country without Frankfurt but with another sold city already ends the search there; a
// country with no sold city lets the next one of that flag be tried. Empty when no city qualifies
// at all.
std::optional<LocationPair> pickSharedLocation(const std::vector<VpnCountry>& countries,
                                               const std::optional<std::string>& cityHint,
                                               const std::optional<std::string>& countryHint, bool sharedOnly) {
  const std::string country = normalised(countryHint.value_or(""));
  const std::string city = normalised(cityHint.value_or(""));
  if (!country.empty()) {
    for (const VpnCountry& candidate : countries) {
      if (normalised(candidate.flag) != country) continue;
      if (!city.empty()) {
        for (VpnCity& place : candidate.cities()) {
          if (qualifies(place, sharedOnly) && cityMatches(place, city)) {
            return LocationPair{.city = std::move(place), .country = candidate};
          }
        }
      }
      if (std::optional<VpnCity> sold = soldCity(candidate, sharedOnly)) {
        return LocationPair{.city = std::move(*sold), .country = candidate};
      }
    }
  }
  // Two passes over the same list, recommended countries first, each in catalogue order.
  for (const bool recommended : {true, false}) {
    for (const VpnCountry& candidate : countries) {
      if (candidate.recommended != recommended) continue;
      if (std::optional<VpnCity> sold = soldCity(candidate, sharedOnly)) {
        return LocationPair{.city = std::move(*sold), .country = candidate};
      }
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
