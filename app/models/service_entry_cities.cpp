/*
 * Reads the entry-city state leniently from JSON, then answers whether a city may be picked and
 * which label key it has. Codes are trimmed and lower-cased both when read and when asked for, so
 * " LED" and "led" meet. isCityAvailable leans towards true: it refuses a code only when the list
 * marks it unavailable and it is neither current nor selected.
 */
#include "app/models/service_entry_cities.h"

#include <cmath>
#include <limits>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/ascii_case.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

// Not limited to strings: a numeric id 42 reads as "42".
std::string textOf(const json::Json& object, const char* key) {
  const json::Json* v = json::presentMember(object, key);
  return v ? json::valueText(*v) : std::string();
}

// A number cut to its integer part; another value's text read as a decimal integer.
std::optional<long long> integerOf(const json::Json& object, const char* key) {
  const json::Json* v = json::presentMember(object, key);
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) return v->get<long long>();
  if (v->is_number_float()) {
    // Truncation goes towards zero, so 2.9 gives 2 and -2.9 gives -2.
    const double d = std::trunc(v->get<double>());
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<long long>::max())) {
      return std::nullopt;
    }
    return static_cast<long long>(d);
  }
  const std::string text(text::trim(json::valueText(*v)));
  std::string_view digits = text;
  // The sign is noted and stripped first because wholeNumber yields an unsigned value: "-15" is
  // read as 15 and negated at the end.
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  const std::optional<std::uint64_t> value = text::wholeNumber(digits);
  // Holding the magnitude to the largest long long keeps both the cast and the negation in range;
  // the lowest long long is therefore refused as text.
  if (!value || *value > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return std::nullopt;
  return negative ? -static_cast<long long>(*value) : static_cast<long long>(*value);
}

}  // namespace

EntryCityOption EntryCityOption::fromJson(const json::Json& value) {
  EntryCityOption option;
  option.code = text::trimmedAsciiLower(textOf(value, "code"));
  const json::Json* available = json::presentMember(value, "available");
  // A 0 or the text "false" leaves the city available, since neither is a JSON boolean.
  option.available = !(available && available->is_boolean() && !available->get<bool>());
  option.readyCount = integerOf(value, "ready_count");
  return option;
}

json::Json EntryCityOption::toJson() const {
  json::Json out = {{"code", code}, {"available", available}};
  if (readyCount) out["ready_count"] = *readyCount;
  return out;
}

ServiceEntryCitiesState ServiceEntryCitiesState::fromJson(const json::Json& value) {
  ServiceEntryCitiesState state;
  const json::Json* paired = json::presentMember(value, "paired");
  // The default is the opposite of the one for "available": anything but a literal true means not
  // paired.
  state.paired = paired && paired->is_boolean() && paired->get<bool>();
  state.entryServiceId = textOf(value, "entry_service_id");
  state.exitServiceId = textOf(value, "exit_service_id");
  state.currentCity = text::trimmedAsciiLower(textOf(value, "current_city"));
  state.selectedMode = text::trimmedAsciiLower(textOf(value, "selected_mode"));
  // The assignment above overwrites the field's default, so an absent or blank mode has to be set
  // back to "auto".
  if (state.selectedMode.empty()) state.selectedMode = "auto";
  state.cooldownRemainingSeconds = integerOf(value, "cooldown_remaining_seconds").value_or(0);
  if (const json::Json* cities = json::presentMember(value, "cities"); cities && cities->is_array()) {
    for (const json::Json& element : *cities) {
      // Items that are not objects are skipped; an object without a code stays in the list with an
      // empty one.
      if (element.is_object()) state.cities.push_back(EntryCityOption::fromJson(element));
    }
  }
  return state;
}

bool ServiceEntryCitiesState::isCityAvailable(std::string_view code) const {
  const std::string normalized = text::trimmedAsciiLower(code);
  if (normalized == "auto") return true;
  // Without the empty check, an empty code would match an empty currentCity and pass as the city
  // in use. The fields are normalized again because they are public and may be set without
  // fromJson.
  if (!normalized.empty() &&
      (normalized == text::trimmedAsciiLower(currentCity) || normalized == text::trimmedAsciiLower(selectedMode))) {
    return true;
  }
  if (cities.empty()) return true;
  for (const EntryCityOption& option : cities) {
    // The first entry with the code decides if the list holds duplicates.
    if (option.code == normalized) return option.available;
  }
  return true;
}

std::string entryCityLabelKey(std::string_view code) {
  const std::string c = text::trimmedAsciiLower(code);
  // The paired codes are equal for the label only; isCityAvailable compares "spb" and "led" as
  // different codes.
  if (c == "mow" || c == "msk") return "entry_city_mow";
  if (c == "led" || c == "spb") return "entry_city_led";
  if (c == "ovb") return "entry_city_ovb";
  if (c == "kaz") return "entry_city_kaz";
  return "entry_city_auto";
}

}  // namespace korvel::app
