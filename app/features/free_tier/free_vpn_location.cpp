/*
 * Reads the free tier's exit list leniently: a bad entry is dropped on its own, a bad optional
 * member only leaves its default, and a value that is no array gives an empty list.
 */
#include "app/features/free_tier/free_vpn_location.h"

#include <regex>

#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string labelIn(const json::Json& label, const std::string& langCode) {
  if (label.is_string()) return std::string(text::trim(label.get_ref<const std::string&>()));
  if (!label.is_object()) return {};
  // A blank text in the wanted language still wins: {"de": " ", "en": "Paris"} gives an empty
  // label for "de", since only a missing or non-string entry moves on to English.
  for (const std::string& lang : {langCode, std::string("en")}) {
    auto it = label.find(lang);
    if (it != label.end() && it->is_string()) return std::string(text::trim(it->get_ref<const std::string&>()));
  }
  for (const json::Json& text : label) {
    if (text.is_string()) return std::string(text::trim(text.get_ref<const std::string&>()));
  }
  return {};
}

}  // namespace

std::vector<FreeVpnLocation> FreeVpnLocation::listFromJson(const json::Json& value, const std::string& langCode) {
  static const std::regex kCountry("^[A-Z]{2}$");
  std::vector<FreeVpnLocation> locations;
  if (!value.is_array()) return locations;
  for (const json::Json& item : value) {
    if (!item.is_object()) continue;
    auto id = item.find("city_id");
    // The type is tested before the value is read; 12.0 is a floating number to the JSON reader
    // and is skipped like 0 or -3.
    if (id == item.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0) continue;
    FreeVpnLocation location;
    location.cityId = id->get<std::int64_t>();
    if (auto label = item.find("label"); label != item.end()) location.label = labelIn(*label, langCode);
    // A code such as "fr" or "FRA" leaves countryCode empty but keeps the entry.
    if (auto code = item.find("country_code"); code != item.end() && code->is_string() &&
                                               std::regex_match(code->get_ref<const std::string&>(), kCountry)) {
      location.countryCode = code->get<std::string>();
    }
    if (auto available = item.find("available"); available != item.end() && available->is_boolean()) {
      location.available = available->get<bool>();
    }
    if (auto city = item.find("city_code"); city != item.end() && city->is_string()) {
      location.cityCode = city->get<std::string>();
    }
    locations.push_back(std::move(location));
  }
  return locations;
}

}  // namespace korvel::app
