#pragma once

// NopayPlace: where one end of a tested route stands, as the test drive shows it: the country
// code, the country's name and the city's name (each empty when unknown).
//
//   NopayPlace exit{.country = "DE", .countryName = "Germany", .cityName = "Frankfurt"};
//   exit.label() == "Germany · Frankfurt"

#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct NopayPlace {
  std::string country;
  std::string countryName;
  std::string cityName;

  // The non-empty country and city names joined by " · ".
  std::string label() const;
  // Neither name is known; the country code alone does not make a place to show.
  bool isEmpty() const { return countryName.empty() && cityName.empty(); }

  // Each member read as a text, empty when absent or not a text.
  static NopayPlace fromJson(const json::Json& value);
  // {"country", "country_name", "city_name"}.
  json::Json toJson() const;

  friend bool operator==(const NopayPlace&, const NopayPlace&) = default;
};

}  // namespace korvel::app
