/*
 * Reads the free tier's locations from JSON and rewrites their labels for people. listFromJson
 * drops the entries that fromJson refuses and passes the rest to formatLocations, which first
 * turns each label into a DisplayRecord and counts equal places, then builds the shown labels in
 * the same order. The count must be complete before the first label is built, because it decides
 * whether a number is added. inferRuCityCode fills an empty city code, both while reading and
 * while formatting.
 */
#include "app/models/free_tier/free_vpn_location.h"

#include <map>
#include <regex>
#include <string_view>

#include "app/models/free_tier/free_city_table.h"
#include "app/models/free_tier/free_domestic_policy.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf8.h"
#include "platform/toolkit/l10n/text_case.h"

namespace korvel::app {

namespace {

constexpr std::string_view kMiddleDot = "\u00B7";

// Three letters followed only by hyphens, underscores and digits ('fra', 'FRA-2', 'ams_01').
const std::regex& codeForm() {
  // Built once, on the first call. The group holds just the three letters, so 'FRA-2' and 'fra'
  // lead to the same table entry once lower-cased.
  static const std::regex form("^([a-zA-Z]{3})[-_0-9]*$");
  return form;
}

bool hasCyrillic(std::string_view text) {
  bool found = false;
  text::forEachCodePoint(text, [&found](char32_t c) {
    // The letters Ё and ё lie outside the range from А to я and need their own tests.
    if ((c >= U'\u0410' && c <= U'\u044F') || c == U'\u0401' || c == U'\u0451') found = true;
  });
  return found;
}

// How one label is shown: rebuilt from a city and a country part, or kept.
struct DisplayRecord {
  std::string baseCity;
  std::string cc;
  std::string country;
  // When false, formatLocations keeps the label as sent and does not use cc or country.
  bool formatted = false;
};

// Records with equal keys share one run of numbers; lower case makes "Frankfurt" and "FRANKFURT"
// the same place.
std::string keyOf(const DisplayRecord& record) {
  return toolkit::l10n::lowerCased(record.country) + "|" + toolkit::l10n::lowerCased(record.baseCity);
}

// "Germany · Frankfurt 1" gives {"Germany", "Frankfurt 1"}. A label without a dot gives one part,
// so the result is not empty.
std::vector<std::string> splitAtDots(std::string_view label) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = label.find(kMiddleDot, from);
    parts.emplace_back(text::trimUnicodeSpace(label.substr(from, at == std::string_view::npos ? label.npos : at - from)));
    if (at == std::string_view::npos) return parts;
    // The dot takes two bytes in UTF-8, so the search resumes after its whole length.
    from = at + kMiddleDot.size();
  }
}

DisplayRecord recordOf(const FreeVpnLocation& location, bool russian) {
  const std::string label(text::trimUnicodeSpace(location.label));
  const std::string countryCode = text::asciiUpper(text::trim(location.countryCode));
  std::smatch match;
  // A code the city table does not know falls through; having no middle dot, it is then kept as
  // the label.
  if (std::regex_match(label, match, codeForm())) {
    if (const FreeCity* city = freeCityOf(text::asciiLower(match[1].str()))) {
      DisplayRecord record{.baseCity = std::string(russian ? city->russian : city->english),
                           .cc = countryCode.empty() ? std::string(city->countryCode) : countryCode,
                           .formatted = true};
      // Looked up by the entry's own country code when it sent one, else by the table's; a code
      // without a name stands in for the country itself.
      const FreeCountryName* country = freeCountryOf(record.cc);
      record.country = country != nullptr ? std::string(russian ? country->russian : country->english) : record.cc;
      return record;
    }
  }
  if (label.find(kMiddleDot) == std::string::npos) return DisplayRecord{.baseCity = label, .cc = countryCode};
  const std::vector<std::string> parts = splitAtDots(label);
  std::string city;
  // Just the first part is the country: "A · B · C" gives country "A" and city "B · C".
  for (std::size_t i = 1; i < parts.size(); ++i) city += (i > 1 ? " \u00B7 " : "") + parts[i];
  // An old number is removed so that labels already numbered can be counted together again:
  // "Frankfurt 1" and "Frankfurt 2" both become "Frankfurt". A separator is required, so
  // "Frankfurt2" stays whole.
  static const std::regex number("[\\s_-]+\\d+$");
  city = std::string(text::trimUnicodeSpace(std::regex_replace(city, number, "", std::regex_constants::format_first_only)));
  return DisplayRecord{.baseCity = std::move(city), .cc = countryCode, .country = parts.front(), .formatted = true};
}

}  // namespace

std::optional<FreeVpnLocation> FreeVpnLocation::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<std::int64_t> id = json::integerMember(value, "city_id");
  const json::Json* label = json::presentMember(value, "label");
  if (!id || *id <= 0 || label == nullptr || !label->is_string()) return std::nullopt;
  FreeVpnLocation location{.cityId = *id, .label = label->get<std::string>()};
  if (const json::Json* code = json::presentMember(value, "country_code");
      code != nullptr && code->is_string() && FreeDomesticPolicy::isCountryCode(code->get<std::string>())) {
    location.countryCode = code->get<std::string>();
  }
  const json::Json* available = json::presentMember(value, "available");
  location.available = available != nullptr && available->is_boolean() && available->get<bool>();
  std::string cityCode;
  if (const json::Json* city = json::presentMember(value, "city_code"); city != nullptr && city->is_string()) {
    cityCode = text::asciiLower(text::trim(city->get_ref<const std::string&>()));
  }
  location.cityCode = !cityCode.empty() ? cityCode : inferRuCityCode(location.label).value_or("");
  return location;
}

std::vector<FreeVpnLocation> FreeVpnLocation::listFromJson(const json::Json& value,
                                                           const std::optional<std::string>& langCode) {
  if (!value.is_array()) return {};
  std::vector<FreeVpnLocation> locations;
  for (const json::Json& item : value) {
    // Refused entries are gone before formatting, so they affect neither the numbering nor the
    // choice of language.
    if (std::optional<FreeVpnLocation> location = fromJson(item)) locations.push_back(std::move(*location));
  }
  return formatLocations(locations, langCode);
}

std::vector<FreeVpnLocation> FreeVpnLocation::formatLocations(const std::vector<FreeVpnLocation>& locations,
                                                              const std::optional<std::string>& langCode) {
  if (locations.empty()) return locations;
  bool russian = false;
  if (langCode) {
    russian = text::asciiLower(*langCode).starts_with("ru");
  } else {
    // One Cyrillic label is enough to switch the table names of the whole list to Russian.
    for (const FreeVpnLocation& location : locations) russian = russian || hasCyrillic(location.label);
  }
  std::vector<DisplayRecord> records;
  std::map<std::string, int> counts;
  for (const FreeVpnLocation& location : locations) {
    records.push_back(recordOf(location, russian));
    if (records.back().formatted) ++counts[keyOf(records.back())];
  }
  std::map<std::string, int> numbered;
  std::vector<FreeVpnLocation> shown;
  for (std::size_t i = 0; i < locations.size(); ++i) {
    const FreeVpnLocation& location = locations[i];
    const DisplayRecord& record = records[i];
    FreeVpnLocation out = location;
    if (record.formatted) {
      const std::string key = keyOf(record);
      out.label = record.baseCity;
      // Numbers follow the position in the list, not the code: 'fra-7' then 'fra-2' become
      // "Frankfurt 1" and "Frankfurt 2". A place that occurs once gets no number.
      if (counts[key] > 1) out.label += " " + std::to_string(++numbered[key]);
      if (!record.country.empty()) out.label = record.country + " \u00B7 " + out.label;
      out.countryCode = record.cc.empty() ? location.countryCode : record.cc;
      // The label as sent is tried first; the rebuilt one can still match by city name when the
      // sent code is not one that inferRuCityCode lists.
      if (out.cityCode.empty()) out.cityCode = inferRuCityCode(location.label).value_or("");
      if (out.cityCode.empty()) out.cityCode = inferRuCityCode(out.label).value_or("");
    } else if (out.cityCode.empty()) {
      out.cityCode = inferRuCityCode(location.label).value_or("");
    }
    shown.push_back(std::move(out));
  }
  return shown;
}

std::optional<std::string> FreeVpnLocation::inferRuCityCode(const std::string& text) {
  const std::string trimmed(text::trimUnicodeSpace(text));
  if (trimmed.empty()) return std::nullopt;
  std::smatch match;
  if (std::regex_match(trimmed, match, codeForm())) {
    const std::string code = text::asciiLower(match[1].str());
    if (code == "mow" || code == "msk") return "mow";
    if (code == "led" || code == "spb") return "led";
    if (code == "ovb") return "ovb";
    if (code == "kaz" || code == "kzn") return "kaz";
  }
  const std::string lower = toolkit::l10n::lowerCased(trimmed);
  auto holds = [&lower](std::string_view a, std::string_view b) {
    return lower.find(a) != std::string::npos || lower.find(b) != std::string::npos;
  };
  // Word stems cover inflected forms, so both "Москва" and "Москвы" match. The search is for
  // lower-case text, which is why the whole label was lowered first.
  if (holds("москв", "moscow")) return "mow";
  if (holds("петербург", "petersburg")) return "led";
  if (holds("новосибирск", "novosibirsk")) return "ovb";
  if (holds("казан", "kazan")) return "kaz";
  return std::nullopt;
}

}  // namespace korvel::app
