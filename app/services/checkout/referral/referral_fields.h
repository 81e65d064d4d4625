#pragma once

// The member reads of the referral models beside lib/json's lenient ones: a text may come as
// any scalar, a date as an RFC 3339 text.
//
//   std::string status = referralText(item, "status");
//   std::optional<time::WallTime> at = referralTime(item, "requested_at");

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

}  // namespace korvel::app
