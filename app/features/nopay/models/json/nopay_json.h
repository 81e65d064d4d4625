#pragma once

// The test drive's lenient member readers. A member of the wrong kind counts as absent, so a
// record keeps its default; only the required readers (jReq*, nopayObject) fail, with a
// NopayFormatException naming the key.
//
//   std::int64_t id = jReqInt(data, "trial_id");              // 12.7 reads as 12
//   bool paused = jBoolOr(status, "paused", false);
//   std::optional<time::WallTime> at = jTime(status, "expires_at");
//   for (const json::Json* door : jObjects(data, "doors")) ...

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/models/json/nopay_format_exception.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// The member when it is a text.
std::optional<std::string> jString(const json::Json& object, std::string_view key);
// The member when it is an integer; any other number cut toward zero (numbers beyond the
// 64-bit range count as absent).
std::optional<std::int64_t> jInt(const json::Json& object, std::string_view key);
std::optional<std::int64_t> jIntValue(const json::Json& value);
std::optional<bool> jBool(const json::Json& object, std::string_view key);
bool jBoolOr(const json::Json& object, std::string_view key, bool fallback);
// The member when it is an object (pointing into `object`).
const json::Json* jObject(const json::Json& object, std::string_view key);
// The object items of a list member, in order; empty when the member is no list.
std::vector<const json::Json*> jObjects(const json::Json& object, std::string_view key);
// The text items of a list member, in order; empty when the member is no list.
std::vector<std::string> jStrings(const json::Json& object, std::string_view key);
// The numeric items of the "warn_at_s" list member, each cut to an integer.
std::vector<std::int64_t> jInts(const json::Json& object);
// The member when it is a text holding an ISO-8601 date-time, in UTC (a text without a zone
// is read as UTC).
std::optional<time::WallTime> jTime(const json::Json& object, std::string_view key);
std::optional<time::WallTime> parseNopayTime(std::string_view text);

// Required members: a non-empty text, an integer (as jInt), an object.
std::string jReqString(const json::Json& object, std::string_view key);
std::int64_t jReqInt(const json::Json& object, std::string_view key);
const json::Json& nopayObject(const json::Json& value, std::string_view key);

}  // namespace korvel::app
