/*
 * Finds a fixed reference point for a country code and computes the great-circle distance between
 * two of them. nopayCountryDistanceKm resolves both codes through nopayCountryCentre, which scans
 * a constant table, and a failed lookup becomes an empty result instead of a made-up distance.
 */
#include "app/features/nopay/flow_b/quiz/nopay_country_centres.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "lib/text/ascii_case.h"

namespace korvel::app {
namespace {

// Codes must be stored in upper case, because the lookup converts only its argument. The table's
// size is written out: a row removed without lowering it would leave an entry with an empty code,
// which an empty argument would then match.
struct Centre {
  std::string_view code;
  NopayLatLon at;
};

// One reference point per country (mostly its capital or its main business city), in
// decimal degrees.
constexpr std::array<Centre, 79> kCentres{{
    {"AE", {24.4, 54.4}},    {"AL", {41.3, 19.8}},   {"AM", {40.2, 44.5}},    {"AR", {-34.6, -58.4}},
    {"AT", {48.2, 16.4}},    {"AU", {-33.9, 151.2}}, {"AZ", {40.4, 49.9}},    {"BA", {43.9, 18.4}},
    {"BE", {50.8, 4.4}},     {"BG", {42.7, 23.3}},   {"BR", {-23.5, -46.6}},  {"BY", {53.9, 27.6}},
    {"CA", {43.7, -79.4}},   {"CH", {47.4, 8.5}},    {"CL", {-33.4, -70.7}},  {"CN", {31.2, 121.5}},
    {"CO", {4.7, -74.1}},    {"CY", {35.2, 33.4}},   {"CZ", {50.1, 14.4}},    {"DE", {50.1, 8.7}},
    {"DK", {55.7, 12.6}},    {"EE", {59.4, 24.7}},   {"EG", {30.0, 31.2}},    {"ES", {40.4, -3.7}},
    {"FI", {60.2, 24.9}},    {"FR", {48.9, 2.4}},    {"GB", {51.5, -0.1}},    {"GE", {41.7, 44.8}},
    {"GR", {38.0, 23.7}},    {"HK", {22.3, 114.2}},  {"HR", {45.8, 16.0}},    {"HU", {47.5, 19.0}},
    {"ID", {-6.2, 106.8}},   {"IE", {53.3, -6.3}},   {"IL", {32.1, 34.8}},    {"IN", {19.1, 72.9}},
    {"IS", {64.1, -21.9}},   {"IT", {45.5, 9.2}},    {"JP", {35.7, 139.7}},   {"KG", {42.9, 74.6}},
    {"KR", {37.6, 127.0}},   {"KZ", {43.2, 76.9}},   {"LT", {54.7, 25.3}},    {"LU", {49.6, 6.1}},
    {"LV", {56.9, 24.1}},    {"MA", {33.6, -7.6}},   {"MD", {47.0, 28.8}},    {"ME", {42.4, 19.3}},
    {"MK", {42.0, 21.4}},    {"MN", {47.9, 106.9}},  {"MT", {35.9, 14.5}},    {"MX", {19.4, -99.1}},
    {"MY", {3.1, 101.7}},    {"NG", {6.5, 3.4}},     {"NL", {52.4, 4.9}},     {"NO", {59.9, 10.8}},
    {"NZ", {-36.8, 174.8}},  {"PH", {14.6, 121.0}},  {"PK", {24.9, 67.0}},    {"PL", {52.2, 21.0}},
    {"PT", {38.7, -9.1}},    {"RO", {44.4, 26.1}},   {"RS", {44.8, 20.5}},    {"RU", {55.8, 37.6}},
    {"SA", {24.7, 46.7}},    {"SE", {59.3, 18.1}},   {"SG", {1.35, 103.8}},   {"SI", {46.1, 14.5}},
    {"SK", {48.1, 17.1}},    {"TH", {13.8, 100.5}},  {"TJ", {38.6, 68.8}},    {"TM", {37.9, 58.4}},
    {"TR", {41.0, 29.0}},    {"TW", {25.0, 121.6}},  {"UA", {50.5, 30.5}},    {"US", {40.7, -74.0}},
    {"UZ", {41.3, 69.3}},    {"VN", {10.8, 106.7}},  {"ZA", {-26.2, 28.0}},
}};

constexpr double kPi = 3.141592653589793;
// Twice the radius of 6371 km, which takes in the factor 2 of the haversine formula.
constexpr double kEarthDiameterKm = 12742;

double radians(double degrees) { return degrees * kPi / 180; }

}  // namespace

std::optional<NopayLatLon> nopayCountryCentre(std::string_view code) {
  const std::string upper = text::asciiUpper(code);
  for (const Centre& centre : kCentres) {
    if (centre.code == upper) return centre.at;
  }
  return std::nullopt;
}

std::optional<double> nopayCountryDistanceKm(std::string_view a, std::string_view b) {
  const std::optional<NopayLatLon> from = nopayCountryCentre(a);
  const std::optional<NopayLatLon> to = nopayCountryCentre(b);
  if (!from || !to) return std::nullopt;
  const double latA = radians(from->lat);
  const double latB = radians(to->lat);
  const double halfLat = std::sin((latB - latA) / 2);
  // Longitude differences beyond 180 degrees need no wrapping, because this sine is squared below:
  // NZ to US differs by 248.8 degrees and gives the same square as 111.2.
  const double halfLon = std::sin((radians(to->lon) - radians(from->lon)) / 2);
  // For DE to NL, h is about 0.000833 and its root about 0.0289, which gives about 367.8 km.
  const double h = halfLat * halfLat + std::cos(latA) * std::cos(latB) * halfLon * halfLon;
  // Rounding could lift the root just above 1 for points almost opposite each other; asin would
  // then return NaN, which breaks the comparisons that sort by this distance.
  return kEarthDiameterKm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace korvel::app
