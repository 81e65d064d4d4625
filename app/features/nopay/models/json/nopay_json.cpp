#include "app/features/nopay/models/json/nopay_json.h"

#include <cmath>

#include "lib/json/members.h"
#include "lib/time/iso8601.h"
#include "lib/time/micro_time.h"

namespace korvel::app {
namespace {

// Doubles hold every whole number below this magnitude exactly; beyond it a cut to an
// integer could land anywhere.
constexpr double kExactWholeLimit = 9e15;

const json::Json* member(const json::Json& object, std::string_view key) {
  return json::anyMember(object, key);
}

}  // namespace

std::optional<std::string> jString(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::optional<std::int64_t> jIntValue(const json::Json& value) {
  if (value.is_number_integer()) return json::integerValue(value);
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= kExactWholeLimit) return std::nullopt;
    return static_cast<std::int64_t>(std::trunc(d));
  }
  return std::nullopt;
}

std::optional<std::int64_t> jInt(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  if (value == nullptr) return std::nullopt;
  return jIntValue(*value);
}

std::optional<bool> jBool(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

bool jBoolOr(const json::Json& object, std::string_view key, bool fallback) {
  return jBool(object, key).value_or(fallback);
}

const json::Json* jObject(const json::Json& object, std::string_view key) {
  const json::Json* value = member(object, key);
  return value != nullptr && value->is_object() ? value : nullptr;
}

std::vector<const json::Json*> jObjects(const json::Json& object, std::string_view key) {
  std::vector<const json::Json*> items;
  const json::Json* list = member(object, key);
  if (list == nullptr || !list->is_array()) return items;
  for (const json::Json& item : *list) {
    if (item.is_object()) items.push_back(&item);
  }
  return items;
}

std::vector<std::string> jStrings(const json::Json& object, std::string_view key) {
  std::vector<std::string> items;
  const json::Json* list = member(object, key);
  if (list == nullptr || !list->is_array()) return items;
  for (const json::Json& item : *list) {
    if (item.is_string()) items.push_back(item.get<std::string>());
  }
  return items;
}

std::vector<std::int64_t> jInts(const json::Json& object) {
  std::vector<std::int64_t> items;
  const json::Json* list = member(object, "warn_at_s");
  if (list == nullptr || !list->is_array()) return items;
  for (const json::Json& item : *list) {
    if (std::optional<std::int64_t> n = jIntValue(item)) items.push_back(*n);
  }
  return items;
}

std::optional<time::WallTime> parseNopayTime(std::string_view text) {
  const std::optional<time::MicroTime> parsed = time::parseIso8601(text);
  if (!parsed) return std::nullopt;
  return time::toWallTime(*parsed);
}

std::optional<time::WallTime> jTime(const json::Json& object, std::string_view key) {
  const std::optional<std::string> text = jString(object, key);
  if (!text) return std::nullopt;
  return parseNopayTime(*text);
}

std::string jReqString(const json::Json& object, std::string_view key) {
  std::optional<std::string> text = jString(object, key);
  if (!text || text->empty()) throw NopayFormatException(std::string(key) + ": non-empty string expected");
  return std::move(*text);
}

std::int64_t jReqInt(const json::Json& object, std::string_view key) {
  const std::optional<std::int64_t> n = jInt(object, key);
  if (!n) throw NopayFormatException(std::string(key) + ": integer expected");
  return *n;
}

const json::Json& nopayObject(const json::Json& value, std::string_view key) {
  if (!value.is_object()) throw NopayFormatException(std::string(key) + ": object expected");
  return value;
}

}  // namespace korvel::app
