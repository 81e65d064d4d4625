#pragma once

// Speed limits of shares. Every limit is a whole number of kilobits per second (kbit/s), as
// the backend sends and takes them; people type and read megabits per second
// (speed_limit_units.h), 1 Mbit/s being 1000 kbit/s.
//
//   SpeedLimit limit = SpeedLimit::fromJson(device["speed_limit"], SpeedLimitMode::inherit);
//   std::optional<SpeedLimitValue> inForce = SpeedLimitValue::fromJson(device["effective"]);
//   json::Json body = SpeedLimit{.mode = SpeedLimitMode::limit, .downloadKbps = 8000}.toJson();

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"

namespace korvel::app {

// The member name is the wire text.
enum class SpeedLimitMode {
  // For a device: the guests' limit applies.
  inherit,
  // The download and upload values apply.
  limit,
  unlimited,
};

// Whether the limit is in force on a device, as the server reports it.
enum class SpeedLimitState { applied, pending, unsupported, failed, none };

std::string_view speedLimitModeName(SpeedLimitMode mode);
std::string_view speedLimitStateName(SpeedLimitState state);
// A state's wire text, trimmed and in lower case; anything else (also absent) is none.
SpeedLimitState speedLimitStateOf(const json::Json& value);

// A kbit/s value of an answer: an integer above zero as it is, another number above zero
// truncated, a text trimmed and parsed as an integer above zero; anything else is absent.
std::optional<std::int64_t> speedLimitKbpsOf(const json::Json& value);

// A limit as it is set: a mode and, meaningful in mode `limit` only, the two values.
struct SpeedLimit {
  SpeedLimitMode mode = SpeedLimitMode::inherit;
  std::optional<std::int64_t> downloadKbps;
  std::optional<std::int64_t> uploadKbps;

  // "mode" trimmed and in lower case: "limit", "unlimited", anything else `inherit`; the
  // values are read in mode `limit` only. A value that is no object gives `absent`.
  static SpeedLimit fromJson(const json::Json& value, SpeedLimitMode absent = SpeedLimitMode::inherit);
  // {"mode"}, and in mode `limit` "download_kbps" and "upload_kbps" (each the value or null).
  json::Json toJson() const;

  friend bool operator==(const SpeedLimit&, const SpeedLimit&) = default;
};

// The limit in force as the server reports it: at least one of the two values is present.
struct SpeedLimitValue {
  std::optional<std::int64_t> downloadKbps;
  std::optional<std::int64_t> uploadKbps;

  // None when neither value reads (or the value is no object).
  static std::optional<SpeedLimitValue> fromJson(const json::Json& value);
  json::Json toJson() const;

  friend bool operator==(const SpeedLimitValue&, const SpeedLimitValue&) = default;
};

}  // namespace korvel::app
