#pragma once

// The cities and countries the free tier's location labels name: a three-letter city code
// (several are aliases of one city) to its country and its English and Russian names, and a
// country code to its English and Russian names.
//
//   const FreeCity* city = freeCityOf("fra");          // DE, "Frankfurt", "Франкфурт"
//   const FreeCountryName* de = freeCountryOf("DE");   // "Germany", "Германия"

#include <string_view>

namespace korvel::app {

struct FreeCity {
  std::string_view code;
  std::string_view countryCode;
  std::string_view english;
  std::string_view russian;
};

struct FreeCountryName {
  std::string_view countryCode;
  std::string_view english;
  std::string_view russian;
};

// By lower-case code only; none for another code.
const FreeCity* freeCityOf(std::string_view code);
// By upper-case country code only; none for another code.
const FreeCountryName* freeCountryOf(std::string_view countryCode);

}  // namespace korvel::app
