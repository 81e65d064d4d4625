/*
 * Turns one end of a route into display text and into and out of JSON; fromJson reads the same
 * three keys that toJson writes, and a text it cannot read comes back empty instead of failing.
 */
#include "app/features/nopay/checkout/cart/nopay_place.h"

#include "app/features/nopay/models/json/nopay_json.h"

namespace korvel::app {

std::string NopayPlace::label() const {
  if (countryName.empty()) return cityName;
  if (cityName.empty()) return countryName;
  return countryName + " · " + cityName;
}

NopayPlace NopayPlace::fromJson(const json::Json& value) {
  return {.country = jString(value, "country").value_or(""),
          .countryName = jString(value, "country_name").value_or(""),
          .cityName = jString(value, "city_name").value_or("")};
}

json::Json NopayPlace::toJson() const {
  return {{"country", country}, {"country_name", countryName}, {"city_name", cityName}};
}

}  // namespace korvel::app
