#pragma once

// Searching the catalogue's cities by what the user types: any language the catalogue
// carries, with or without accents, words in any order.
//
//   normalizeLocationSearch("  Zürich-Süd ") == "zurich sud"
//   std::vector<LocationPair> hits = searchLocations(countries, "sao paulo", "pt");
//
// Both functions are pure. There is no transliteration between scripts: a Latin query finds
// a Cyrillic name only through a Latin name of the same place.

#include <string>
#include <string_view>
#include <vector>

#include "app/models/location_pair.h"
#include "app/models/vpn_package_model.h"

namespace korvel::app {

// The search form of a text: lower case, accented letters folded to their plain letters
// (ß to ss, ё to е), combining marks removed, runs of white space, hyphens, dashes and
// underscores made one space, trimmed.
std::string normalizeLocationSearch(std::string_view text);

// The cities (with their countries) whose names contain every word of the query: countries
// in the given order, cities in catalogue order. Cities without a default package never
// match; a query with no words matches every other city. Names are those of the country and
// the city in the language and in every language they carry.
std::vector<LocationPair> searchLocations(const std::vector<VpnCountry>& countries, std::string_view query,
                                          std::string_view language);

}  // namespace korvel::app
