/*
 * Reads the location catalogue from a reply body and prepares city names for display. The outer
 * body is checked strictly and yields none when it does not fit, while countries and packages
 * inside it are read leniently, so one malformed entry does not cost the whole list. Names are
 * stored as received and cleaned only when displayCityNames falls back to them.
 */
#include "app/models/vpn_location_list.h"

#include "lib/text/trim.h"

namespace korvel::app {
namespace {

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The text without its white space at the end and the underscores and hyphens among it.
std::string_view withoutSeparatorsAtEnd(std::string_view text) {
  // Spaces and separators can alternate, as in "Berlin - ", so both are stripped until a pass
  // removes nothing; comparing sizes is enough because the text only shrinks.
  for (;;) {
    const std::string_view before = text;
    text = text::trimUnicodeSpaceEnd(text);
    while (!text.empty() && (text.back() == '_' || text.back() == '-')) text.remove_suffix(1);
    if (text.size() == before.size()) return text;
  }
}

std::vector<LanguageName> namesOf(const json::Json& object, const char* key) {
  std::vector<LanguageName> out;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const json::Json& element : *it) {
    if (!element.is_object()) continue;
    const auto lang = element.find("lang");
    const auto name = element.find("name");
    // An object lacking a text for either member is still kept, with an empty string in its place.
    out.emplace_back(lang != element.end() && lang->is_string() ? lang->get<std::string>() : std::string(),
                     name != element.end() && name->is_string() ? name->get<std::string>() : std::string());
  }
  return out;
}

}  // namespace

std::string cleanCityName(std::string_view name) {
  std::string_view t = text::trimUnicodeSpace(name);
  std::size_t digitsStart = t.size();
  while (digitsStart > 0 && isAsciiDigit(t[digitsStart - 1])) --digitsStart;
  if (digitsStart < t.size()) {
    const std::string_view head = withoutSeparatorsAtEnd(t.substr(0, digitsStart));
    // The digits go only if a separator or space stood before them: "Berlin-2" has a head of 6
    // characters against a digit start of 7 and is cut, while "Berlin2" has 6 and 6 and stays
    // whole. A name of digits alone also stays.
    if (head.size() < digitsStart) t = head;
  }
  return std::string(text::trimUnicodeSpace(t));
}

std::vector<LanguageName> VpnPackage::displayCityNames() const {
  // City names are returned untouched, so a number at their end remains.
  if (!cityNames.empty()) return cityNames;
  std::vector<LanguageName> out;
  out.reserve(names.size());
  for (const auto& [lang, name] : names) out.emplace_back(lang, cleanCityName(name));
  return out;
}

VpnPackage VpnPackage::fromJson(const json::Json& value) {
  VpnPackage p;
  if (!value.is_object()) return p;
  if (const auto it = value.find("location"); it != value.end() && it->is_string()) p.location = it->get<std::string>();
  p.names = namesOf(value, "names");
  p.cityNames = namesOf(value, "city_names");
  return p;
}

VpnCountry VpnCountry::fromJson(const json::Json& value) {
  VpnCountry c;
  if (!value.is_object()) return c;
  const auto it = value.find("packages");
  if (it == value.end() || !it->is_array()) return c;
  for (const json::Json& p : *it) {
    if (p.is_object()) c.packages.push_back(VpnPackage::fromJson(p));
  }
  return c;
}

std::optional<std::vector<VpnCountry>> vpnCountriesFromBody(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  const auto status = body.find("status");
  if (status == body.end() || *status != "success") return std::nullopt;
  const auto data = body.find("data");
  // An empty list is a valid catalogue and gives an empty vector, distinct from none.
  if (data == body.end() || !data->is_array()) return std::nullopt;
  std::vector<VpnCountry> out;
  for (const json::Json& c : *data) {
    if (c.is_object()) out.push_back(VpnCountry::fromJson(c));
  }
  return out;
}

}  // namespace korvel::app
