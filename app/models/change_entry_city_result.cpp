/*
 * Reads the answer to an entry city change leniently: a member that is missing falls back to a
 * default instead of failing the whole read.
 */
#include "app/models/change_entry_city_result.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

std::string textOf(const json::Json& object, const char* key) {
  const json::Json* v = object.is_object() ? json::presentMember(object, key) : nullptr;
  return v ? json::valueText(*v) : std::string();
}

}  // namespace

ChangeEntryCityResult ChangeEntryCityResult::fromJson(const json::Json& data) {
  ChangeEntryCityResult result;
  if (!data.is_object()) return result;
  auto paired = data.find("paired");
  // Only a boolean false clears the flag; a missing member, null, 0 or the text "false" leaves it
  // true.
  result.paired = !(paired != data.end() && paired->is_boolean() && !paired->get<bool>());
  result.entryServiceId = textOf(data, "entry_service_id");
  result.exitServiceId = textOf(data, "exit_service_id");
  result.currentCity = text::trimmedAsciiLower(textOf(data, "current_city"));
  result.selectedMode = text::trimmedAsciiLower(textOf(data, "selected_mode"));
  // The assignment above replaced the struct's default, so "auto" is restored here, after
  // trimming, which also covers a text of spaces.
  if (result.selectedMode.empty()) result.selectedMode = "auto";
  return result;
}

}  // namespace korvel::app
