/*
 * Reads the backend's JSON limits into typed values and writes them back. Both fromJson functions
 * take their numbers through kbpsMember and speedLimitKbpsOf, so a zero, negative or unreadable
 * number becomes an absent value, not a limit of 0. SpeedLimit lets its mode decide whether the
 * numbers count, while SpeedLimitValue has no mode and needs at least one number. Input that does
 * not read gives a default or an empty optional, with no error reported.
 */
#include "app/models/speed_limit.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

// Searched in both directions, by speedLimitStateName and speedLimitStateOf: a state without a row
// here would be written as "none" and its text would read as none.
constexpr std::array<std::pair<SpeedLimitState, std::string_view>, 5> kStates = {{
    {SpeedLimitState::applied, "applied"},
    {SpeedLimitState::pending, "pending"},
    {SpeedLimitState::unsupported, "unsupported"},
    {SpeedLimitState::failed, "failed"},
    {SpeedLimitState::none, "none"},
}};

std::optional<std::int64_t> kbpsMember(const json::Json& object, std::string_view key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? std::nullopt : speedLimitKbpsOf(*value);
}

json::Json valueOrNull(const std::optional<std::int64_t>& value) { return value ? json::Json(*value) : json::Json(); }

}  // namespace

std::string_view speedLimitModeName(SpeedLimitMode mode) {
  switch (mode) {
    case SpeedLimitMode::limit:
      return "limit";
    case SpeedLimitMode::unlimited:
      return "unlimited";
    case SpeedLimitMode::inherit:
      break;
  }
  return "inherit";
}

std::string_view speedLimitStateName(SpeedLimitState state) {
  for (const auto& [member, name] : kStates) {
    if (member == state) return name;
  }
  return "none";
}

SpeedLimitState speedLimitStateOf(const json::Json& value) {
  if (value.is_null()) return SpeedLimitState::none;
  const std::string name = text::trimmedAsciiLower(json::valueText(value));
  for (const auto& [member, wire] : kStates) {
    if (wire == name) return member;
  }
  return SpeedLimitState::none;
}

std::optional<std::int64_t> speedLimitKbpsOf(const json::Json& value) {
  if (value.is_number_integer()) {
    // The unsigned form is read as uint64 first, because a number above the int64 maximum would
    // not survive a direct read as int64. Such a number is absent, not clamped.
    if (value.is_number_unsigned()) {
      const auto v = value.get<std::uint64_t>();
      if (v == 0 || v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
      return static_cast<std::int64_t>(v);
    }
    const auto v = value.get<std::int64_t>();
    return v > 0 ? std::optional<std::int64_t>(v) : std::nullopt;
  }
  if (value.is_number_float()) {
    // Truncating before the test makes 0.9 absent and 1500.7 read as 1500. The negated comparison
    // also rejects NaN, and the upper bound, just below the int64 maximum, keeps the cast defined.
    const double v = std::trunc(value.get<double>());
    // A fraction below one truncates to zero, which is no limit.
    if (!(v >= 1) || v >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(v);
  }
  if (value.is_string()) {
    const std::optional<std::int64_t> v = text::integerText(text::trim(value.get<std::string>()));
    return v && *v > 0 ? v : std::nullopt;
  }
  return std::nullopt;
}

SpeedLimit SpeedLimit::fromJson(const json::Json& value, SpeedLimitMode absent) {
  // The caller's `absent` applies only here; an object without a known mode stays at inherit
  // whatever was passed.
  if (!value.is_object()) return SpeedLimit{.mode = absent};
  SpeedLimit limit;
  if (const json::Json* mode = json::presentMember(value, "mode")) {
    const std::string name = text::trimmedAsciiLower(json::valueText(*mode));
    if (name == "limit") limit.mode = SpeedLimitMode::limit;
    if (name == "unlimited") limit.mode = SpeedLimitMode::unlimited;
  }
  if (limit.mode == SpeedLimitMode::limit) {
    limit.downloadKbps = kbpsMember(value, "download_kbps");
    limit.uploadKbps = kbpsMember(value, "upload_kbps");
  }
  return limit;
}

json::Json SpeedLimit::toJson() const {
  json::Json out = {{"mode", std::string(speedLimitModeName(mode))}};
  if (mode == SpeedLimitMode::limit) {
    // A missing direction is written as null, whereas SpeedLimitValue::toJson leaves its key out.
    out["download_kbps"] = valueOrNull(downloadKbps);
    out["upload_kbps"] = valueOrNull(uploadKbps);
  }
  return out;
}

std::optional<SpeedLimitValue> SpeedLimitValue::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  SpeedLimitValue limit{.downloadKbps = kbpsMember(value, "download_kbps"), .uploadKbps = kbpsMember(value, "upload_kbps")};
  // One direction is enough: a download of 8000 with an upload of 0 keeps the download and leaves
  // the upload absent.
  if (!limit.downloadKbps && !limit.uploadKbps) return std::nullopt;
  return limit;
}

json::Json SpeedLimitValue::toJson() const {
  json::Json out = json::Json::object();
  if (downloadKbps) out["download_kbps"] = *downloadKbps;
  if (uploadKbps) out["upload_kbps"] = *uploadKbps;
  return out;
}

}  // namespace korvel::app
