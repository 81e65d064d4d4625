/*
 * Turns the free tier's configuration and location list into one service record. readFreeConfig
 * validates the configuration and yields an exit city id; savedFreeServiceJson looks that id up
 * among the locations, derives the place names from the label found, and adds the renewal date and
 * the encoded protocol configuration. Both work from their arguments alone and keep no state
 * between calls.
 */
#include "app/pages/home/model/free_saved_service.h"

#include <regex>
#include <set>
#include <string_view>

#include "app/localization/catalog_names.h"
#include "lib/crypto/base64.h"
#include "lib/text/ascii_case.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::string_view kMiddleDot = "\xC2\xB7";

// The label's parts at "·", trimmed, empty ones dropped.
std::vector<std::string> labelParts(const std::string& label) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A label ending in the separator leaves `start` equal to the size, where substr is still valid
  // and yields an empty part that is dropped.
  while (start <= label.size()) {
    const std::size_t at = label.find(kMiddleDot, start);
    const std::size_t end = at == std::string::npos ? label.size() : at;
    std::string part(text::trim(std::string_view(label).substr(start, end - start)));
    if (!part.empty()) parts.push_back(std::move(part));
    if (at == std::string::npos) break;
    // Steps over both bytes of the UTF-8 dot, so the next part does not begin in the middle of a
    // character.
    start = at + kMiddleDot.size();
  }
  return parts;
}

json::Json names(const std::string& russian, const std::string& english) {
  return json::Json::array(
      {json::Json{{"lang", "ru"}, {"name", russian}}, json::Json{{"lang", "en"}, {"name", english}}});
}
json::Json names(const std::string& name) { return names(name, name); }

// A label that is only a server's code: three letters, then hyphens, underscores and digits.
bool isServerCode(const std::string& label) {
  // "ams-1" and a bare "ams" match, while "Rome" does not, because its fourth character is a
  // letter.
  static const std::regex kCode("^[a-zA-Z]{3}[-_0-9]*$");
  return std::regex_match(label, kCode);
}

std::string draxoConfig() {
  const json::Json config{{"protocol", "korvel-draxo"}, {"profile_schema_version", 1}, {"enrollment_required", true}};
  // Kept in a local because the view passed to the encoder only points into this string.
  const std::string compact = config.dump();
  return crypto::base64Encode(
      crypto::ByteView(reinterpret_cast<const std::uint8_t*>(compact.data()), compact.size()));
}

}  // namespace

FreeConfigReading readFreeConfig(const json::Json& data) {
  static const std::regex kCountry("^[A-Z]{2}$");
  FreeConfigReading reading;
  if (!data.is_object()) return reading;
  if (auto code = data.find("domestic_country_code");
      code != data.end() && code->is_string() && std::regex_match(code->get_ref<const std::string&>(), kCountry)) {
    reading.domesticCountryCode = code->get<std::string>();
  }
  auto ids = data.find("city_ids");
  // The domestic code is stored before this test, so a reading can carry a country and still have
  // no exit city.
  if (!reading.domesticCountryCode || ids == data.end() || !ids->is_array() || ids->empty() || ids->size() > 2) {
    return reading;
  }
  std::set<std::int64_t> seen;
  for (const json::Json& id : *ids) {
    if (!id.is_number_integer() || id.get<std::int64_t>() <= 0) return reading;
    // insert reports false for an id already seen, so [7, 7] yields no exit city.
    if (!seen.insert(id.get<std::int64_t>()).second) return reading;
  }
  // [3, 7] gives 7, and a single [7] gives 7 as well.
  reading.exitCityId = ids->back().get<std::int64_t>();
  return reading;
}

json::Json savedFreeServiceJson(std::int64_t exitCityId, const std::vector<FreeVpnLocation>& locations,
                                const std::optional<FreeVpnLimits>& limits) {
  // Stays null when no location has the id; the record is then still built, with empty place names
  // and an empty flag.
  const FreeVpnLocation* exit = nullptr;
  for (const FreeVpnLocation& location : locations) {
    if (location.cityId == exitCityId) {
      exit = &location;
      break;
    }
  }
  // Nothing names a place: no text here, the views draw the free label in the current language.
  std::string country;
  json::Json countryNames = json::Json::array();
  std::optional<std::string> city;
  if (exit != nullptr) {
    const std::vector<std::string> parts = labelParts(exit->label);
    // Only a label with a single part can be a code: "ams-1 · Berlin" takes the other branch, with
    // "ams-1" as the country.
    if (parts.size() == 1 && isServerCode(parts.front())) {
      // A server's code is no name: the country of its code, else none.
      if (const std::optional<std::string> english = countryNameForCode(exit->countryCode, "en")) {
        country = *english;
        // A missing Russian name falls back to the English one, so both language entries are
        // filled.
        countryNames = names(countryNameForCode(exit->countryCode, "ru").value_or(*english), *english);
      }
    } else if (!parts.empty()) {
      country = parts.front();
      // The label carries one spelling, so it serves for both languages.
      countryNames = names(country);
      std::string rest;
      // Everything after the first part is the city: "Germany · Berlin · Mitte" gives the country
      // "Germany" and the city "Berlin · Mitte".
      for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!rest.empty()) rest += " \xC2\xB7 ";
        rest += parts[i];
      }
      if (!rest.empty()) city = rest;
    }
  }
  std::string renews;
  // The paid unlock is tested first and wins over an expiry date; without limits or with neither
  // value the date stays empty.
  if (limits && limits->freeUnlockedByPaid) {
    renews = "2100-01-01";
  } else if (limits && limits->freeExpiresAt) {
    renews = *limits->freeExpiresAt;
  }
  json::Json service{{"id", kSavedFreeServiceId},
                     {"service_tier", "free"},
                     {"vpn_tier", "free"},
                     {"billing_mode", "free"},
                     {"location", city.value_or(country)},
                     {"flag", exit != nullptr ? text::asciiLower(exit->countryCode) : std::string()},
                     {"country_names", countryNames}};
  // Added only when the label named a city; otherwise the key is absent and "location" holds the
  // country.
  if (city) service["city_names"] = names(*city);
  service["date_renews"] = renews;
  service["split_tunneling"] = true;
  service["protocols"] =
      json::Json::array({json::Json{{"name", "korvel-draxo"}, {"artefacts", json::Json{{"config_json", draxoConfig()}}}}});
  return service;
}

}  // namespace korvel::app
