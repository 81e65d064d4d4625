#pragma once

// FreeVpnLocation: one city the free tier offers as an entry or exit ("locations" of its API),
// and the labels a person can read in place of the backend's airport-style codes.
//
//   std::vector<FreeVpnLocation> places = FreeVpnLocation::listFromJson(data["locations"]);
//   // 'fra-1', 'fra-2' -> 'Germany · Frankfurt 1', 'Germany · Frankfurt 2'
//   std::optional<std::string> city = FreeVpnLocation::inferRuCityCode("Москва-2");  // "mow"
//
// An entry needs a "city_id" above 0 and a text "label" (kept as sent); "country_code" counts
// only as two capital letters; "available" only when exactly true; "city_code" trimmed and
// lower case, else inferred from the label for the four Russian cities the free tier knows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct FreeVpnLocation {
  std::int64_t cityId = 0;
  std::string label;
  // Two capital letters, or empty.
  std::string countryCode;
  bool available = false;
  // A lower-case city code such as "mow"; empty when none is known.
  std::string cityCode;

  static std::optional<FreeVpnLocation> fromJson(const json::Json& value);
  // Every entry that reads, in order, with readable labels (formatLocations); an empty list
  // for a value that is not a list.
  static std::vector<FreeVpnLocation> listFromJson(const json::Json& value,
                                                   const std::optional<std::string>& langCode = std::nullopt);
  // Labels rebuilt from the city table ("Country · City", numbered when a city repeats) or
  // from a "Country · City" label; other labels stay. Russian names for a language beginning
  // with "ru", or, without a language, when any label holds a Cyrillic letter.
  static std::vector<FreeVpnLocation> formatLocations(const std::vector<FreeVpnLocation>& locations,
                                                      const std::optional<std::string>& langCode);
  // "mow", "led", "ovb" or "kaz" for a code or a name of Moscow, Saint Petersburg,
  // Novosibirsk or Kazan; none otherwise.
  static std::optional<std::string> inferRuCityCode(const std::string& text);

  bool operator==(const FreeVpnLocation&) const = default;
};

}  // namespace korvel::app
