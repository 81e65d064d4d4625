#pragma once

// FreeVpnLocation: one exit location the free tier offers ("locations" of its API).
//
//   std::vector<FreeVpnLocation> places = FreeVpnLocation::listFromJson(data["locations"], "ru");
//
// An entry without a city id above 0 is skipped. "label" is a text, or a map of language
// code to text (the language's, else English, else the first text); "country_code" two
// capital letters or empty; "available" true unless exactly false.

#include <cstdint>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct FreeVpnLocation {
  std::int64_t cityId = 0;
  std::string label;
  std::string countryCode;
  bool available = true;
  std::string cityCode;

  static std::vector<FreeVpnLocation> listFromJson(const json::Json& value, const std::string& langCode);
  bool operator==(const FreeVpnLocation&) const = default;
};

}  // namespace korvel::app
