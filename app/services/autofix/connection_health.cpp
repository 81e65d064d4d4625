/*
 * Turns the backend's JSON object into a ConnectionHealth and back. Reading refuses a value that
 * is no object, but below that a malformed member falls back to its default alone and the others
 * are still read. Writing leaves out the optional members that are unset, while needs_fix and
 * failures are written whatever they hold.
 */
#include "app/services/autofix/connection_health.h"

namespace korvel::app {
namespace {

std::optional<std::string> textMember(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<ConnectionHealth> ConnectionHealth::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  ConnectionHealth h;
  const auto needs = value.find("needs_fix");
  h._needsFix = needs != value.end() && needs->is_boolean() && needs->get<bool>();
  h._reason = textMember(value, "reason");
  const auto failures = value.find("failures");
  // is_number_integer is true for unsigned numbers too, so they are excluded here and
  // range-checked below: one above INT64_MAX matches neither branch and leaves 0.
  if (failures != value.end() && failures->is_number_integer() && !failures->is_number_unsigned()) {
    h._failures = failures->get<std::int64_t>();
  } else if (failures != value.end() && failures->is_number_unsigned() &&
             failures->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
    h._failures = static_cast<std::int64_t>(failures->get<std::uint64_t>());
  }
  h._lastFailureAt = textMember(value, "last_failure_at");
  if (const auto fix = value.find("last_fix"); fix != value.end() && !fix->is_null()) h._lastFix = *fix;
  return h;
}

json::Json ConnectionHealth::toJson() const {
  json::Json out = json::Json::object();
  out["needs_fix"] = _needsFix;
  if (_reason) out["reason"] = *_reason;
  out["failures"] = _failures;
  if (_lastFailureAt) out["last_failure_at"] = *_lastFailureAt;
  if (_lastFix) out["last_fix"] = *_lastFix;
  return out;
}

}  // namespace korvel::app
