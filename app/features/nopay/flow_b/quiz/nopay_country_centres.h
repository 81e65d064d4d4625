#pragma once

// Reference points of the countries the test drive's exits and choosers name, and the
// great-circle distance between two of them; the quiz orders exits by it.
//
//   nopayCountryDistanceKm("de", "NL");   // about 367.8
//   nopayCountryDistanceKm("DE", "XX");   // none: XX has no centre

#include <optional>
#include <string_view>

namespace korvel::app {

struct NopayLatLon {
  double lat = 0;  // degrees, north positive
  double lon = 0;  // degrees, east positive
};

// The centre of a two-letter code (any case); none for a code not in the table.
std::optional<NopayLatLon> nopayCountryCentre(std::string_view code);

// Haversine distance in kilometres on a sphere of radius 6371 km; none when either code has
// no centre.
std::optional<double> nopayCountryDistanceKm(std::string_view a, std::string_view b);

}  // namespace korvel::app
