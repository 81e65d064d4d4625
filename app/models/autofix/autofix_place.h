#pragma once

// AutofixPlace: a location a solution names (the target server, or the entry or exit of a
// split route), with the city's name in the languages the backend gives.
//
//   std::optional<AutofixPlace> p = AutofixPlace::fromJson(R"({"city":"Riga","country":"lv"})"_json);
//   p->country == "LV"; p->region == ""
//   AutofixPlace::fromJson(R"({"country":"lv"})"_json) == std::nullopt   // neither region nor city

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

// One entry of "city_names": {"lang", "name"}, both trimmed and not empty.
struct AutofixCityName {
  std::string language;
  std::string name;

  friend bool operator==(const AutofixCityName&, const AutofixCityName&) = default;
};

struct AutofixPlace {
  std::string region;     // location code
  std::string city;
  std::string country;    // upper case
  std::optional<std::int64_t> rttMs;
  std::string serviceId;  // the place's own service, or empty
  std::vector<AutofixCityName> cityNames;

  // None unless the value is an object with a region or a city. Texts are trimmed;
  // "rtt_ms" as AutofixJson::_int reads it; "city_names" keeps the pairs whose language and
  // name are both given.
  static std::optional<AutofixPlace> fromJson(const json::Json& value);

  friend bool operator==(const AutofixPlace&, const AutofixPlace&) = default;
};

}  // namespace korvel::app
