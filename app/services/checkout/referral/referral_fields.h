#pragma once

// The member reads of the referral and sharing models: a text may come as any scalar, a date
// as an RFC 3339 text, a number as a number or as its text.
//
//   std::string status = referralText(item, "status");
//   std::optional<time::WallTime> at = referralTime(item, "requested_at");
//   std::int64_t bps = referral::_int(item["rate_bps"]);   // 750, "750" and 750.9 give 750; "x" and none 0

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

// A text as it stands, a number or truth value in its text form; `fallback` when absent or null.
std::string referralText(const json::Json& object, std::string_view key, std::string fallback = {});
// An RFC 3339 date-time text; none otherwise.
std::optional<time::WallTime> referralTime(const json::Json& object, std::string_view key);

// The number readers of the referral and sharing models (other models have readers of the
// same name with other rules, hence the namespace).
namespace referral {
// An integer as it is, another number truncated toward zero, anything else by its text
// parsed as an integer; 0 for none and for text that does not parse.
std::int64_t _int(const json::Json& value);
// Any number as a real, anything else by its text parsed as a real; 0 otherwise.
double _double(const json::Json& value);
// The member's _int and _double; 0 when it is absent.
std::int64_t _int(const json::Json& object, std::string_view key);
double _double(const json::Json& object, std::string_view key);
}  // namespace referral

}  // namespace korvel::app
