/*
 * Recognises one kind of 409 refusal and turns its body into alternatives that a dialog can name.
 * fromResponse checks status and error code first, then passes each list entry to tryParse, which
 * can reject an entry without losing the others. label works later on the parsed names alone, so
 * one alternative can be shown in several languages.
 */
#include "app/models/ru_closed_answer.h"

#include "app/localization/catalog_names.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Reads a missing member, a number or any other non-text as an empty text, so callers only test
// for empty.
std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return std::string(text::trim(it->get_ref<const std::string&>()));
}

std::vector<std::pair<std::string, std::string>> namesOf(const json::Json& object, const char* key) {
  std::vector<std::pair<std::string, std::string>> names;
  auto list = object.find(key);
  if (list == object.end() || !list->is_array()) return names;
  for (const json::Json& item : *list) {
    std::optional<std::string> lang = json::textMember(item, "lang");
    std::optional<std::string> name = json::textMember(item, "name");
    if (lang && name) names.emplace_back(std::move(*lang), std::move(*name));
  }
  return names;
}

}  // namespace

std::optional<RuClosedAlternative> RuClosedAlternative::tryParse(const json::Json& value) {
  // Presence of package_id is tested separately because textOf would make a missing one look like
  // an empty text.
  if (!value.is_object() || !json::textMember(value, "package_id")) return std::nullopt;
  RuClosedAlternative a;
  a.groupId = textOf(value, "group_id");
  if (a.groupId.empty()) return std::nullopt;
  a.packageId = textOf(value, "package_id");
  // A blank city_id leaves cityId unset, so the optional does not hold an empty text after
  // parsing.
  if (std::string city = textOf(value, "city_id"); !city.empty()) a.cityId = std::move(city);
  a.flag = textOf(value, "flag");
  a.names = namesOf(value, "names");
  a.cityNames = namesOf(value, "city_names");
  return a;
}

std::string RuClosedAlternative::label(std::string_view languageCode) const {
  const std::string country =
      localizedCatalogName(names, languageCode, flag.empty() ? std::nullopt : std::optional<std::string_view>(flag)).value_or(text::asciiUpper(flag));
  const std::string city = localizedCatalogName(cityNames, languageCode).value_or(std::string());
  // The names are compared exactly: when both read "Singapore" the label is "Singapore", not the
  // name twice.
  if (!city.empty() && city != country) return country + " · " + city;
  return country;
}

json::Json RuClosedAnswer::requestFlags(bool acceptClosed) {
  json::Json flags = {{"ru_open_check", true}};
  // Added only when true; a refusal to accept is expressed by leaving the member out.
  if (acceptClosed) flags["accept_closed"] = true;
  return flags;
}

std::optional<RuClosedAnswer> RuClosedAnswer::fromResponse(int status, const json::Json& body) {
  if (status != 409 || !body.is_object()) return std::nullopt;
  auto code = body.find("error_code");
  if (code == body.end() || *code != kCode) return std::nullopt;
  RuClosedAnswer answer;
  auto list = body.find("alternatives");
  // Without a usable list the answer is still returned, with no alternatives, so callers must
  // expect a refusal that offers nothing.
  if (list != body.end() && list->is_array()) {
    for (const json::Json& entry : *list) {
      if (std::optional<RuClosedAlternative> a = RuClosedAlternative::tryParse(entry)) answer.alternatives.push_back(*a);
    }
  }
  return answer;
}

}  // namespace korvel::app
