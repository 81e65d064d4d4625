#include "app/features/nopay/carryover/carryover.h"

#include <memory>

#include <cmath>
#include <cstdio>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

std::string textOr(const json::Json& object, std::string_view key, std::string fallback = "") {
  return jString(object, key).value_or(std::move(fallback));
}

// Catalogue ids travel as texts or numbers: a text as it stands, a number as the decimal text
// of its integer part.
std::string idText(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  if (value == nullptr) return "";
  if (value->is_string()) return value->get<std::string>();
  if (value->is_number_integer()) return json::valueText(*value);
  if (value->is_number_float()) {
    const double whole = std::trunc(value->get<double>());
    if (whole == 0) return "0";
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", whole);
    return digits;
  }
  return "";
}

json::Json orNull(const std::optional<std::int64_t>& value) { return value ? json::Json(*value) : json::Json(nullptr); }

}  // namespace

CarryoverDirect CarryoverDirect::fromJson(const json::Json& value) {
  return {.country = textOr(value, "country"), .on = jBoolOr(value, "on", false)};
}

json::Json CarryoverDirect::toJson() const { return {{"country", country}, {"on", on}}; }

CarryoverLocation CarryoverLocation::fromJson(const json::Json& value) {
  return {.role = textOr(value, "role", "exit"),
          .groupId = idText(value, "group_id"),
          .cityId = idText(value, "city_id"),
          .packageId = jInt(value, "package_id"),
          .country = textOr(value, "country"),
          .countryName = textOr(value, "country_name"),
          .cityName = textOr(value, "city_name")};
}

json::Json CarryoverLocation::toJson() const {
  return {{"role", role},       {"group_id", groupId},         {"city_id", cityId},     {"package_id", orNull(packageId)},
          {"country", country}, {"country_name", countryName}, {"city_name", cityName}};
}

CarryoverExitOnly CarryoverExitOnly::fromJson(const json::Json& value) {
  return {.groupId = idText(value, "group_id"),
          .cityId = idText(value, "city_id"),
          .packageId = jInt(value, "package_id")};
}

json::Json CarryoverExitOnly::toJson() const {
  return {{"group_id", groupId}, {"city_id", cityId}, {"package_id", orNull(packageId)}};
}

std::optional<CarryoverLocation> Carryover::entry() const {
  for (const CarryoverLocation& location : locations) {
    if (location.role == "entry") return location;
  }
  return std::nullopt;
}

std::optional<CarryoverLocation> Carryover::exit() const {
  for (const CarryoverLocation& location : locations) {
    if (location.role != "entry") return location;
  }
  return std::nullopt;
}

Carryover Carryover::fromJson(const json::Json& value) {
  Carryover carried;
  carried.mode = textOr(value, "mode", "single");
  carried.quantity = jInt(value, "quantity").value_or(1);
  for (const json::Json* item : jObjects(value, "locations")) carried.locations.push_back(CarryoverLocation::fromJson(*item));
  if (const json::Json* exitOnly = jObject(value, "exit_only")) carried.exitOnly = CarryoverExitOnly::fromJson(*exitOnly);
  if (const json::Json* direct = jObject(value, "direct")) carried.direct = CarryoverDirect::fromJson(*direct);
  return carried;
}

json::Json Carryover::toJson() const {
  json::Json places = json::Json::array();
  for (const CarryoverLocation& location : locations) places.push_back(location.toJson());
  return {{"mode", mode},
          {"quantity", quantity},
          {"locations", std::move(places)},
          {"exit_only", exitOnly ? exitOnly->toJson() : json::Json(nullptr)},
          {"direct", direct ? direct->toJson() : json::Json(nullptr)}};
}

namespace detail {

std::shared_ptr<const Carryover> readCarryover(const json::Json& object) {
  return std::make_shared<const Carryover>(Carryover::fromJson(object));
}

}  // namespace detail

}  // namespace korvel::app
