#pragma once

// The backend's wait before a service operation may be asked again, and the countdown text
// the server settings screen shows while it runs.
//
//   parseRetryAfterSeconds({{"retry_after_seconds", "120"}}, std::nullopt) == 120
//   parseRetryAfterSeconds(json::Json::object(), "30") == 30
//   formatChangeIpCountdown(309) == "05:09";  formatChangeIpCountdown(43387) == "12:03:07"

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// A wait in whole seconds read leniently: a list stands for its first element; none and
// truth values give none; a number is taken as it is; anything else is read as the text of
// a number (integer or decimal, blanks around it ignored). The value is floored and given
// only when it is finite and above 0 ("90", 90, 90.7 and ["90"] give 90; "0", -5, "soon" and
// an HTTP date give none).
std::optional<std::int64_t> positiveSeconds(const json::Json& value);

// The wait of a refusal: the body's "retry_after_seconds" (when the body is an object),
// else the "retry-after" header's value; each through positiveSeconds.
std::optional<std::int64_t> parseRetryAfterSeconds(const json::Json& body, const std::optional<std::string>& header);

// "mm:ss" under an hour, "h:mm:ss" from an hour on; below 1 counts as 0 ("00:00").
std::string formatChangeIpCountdown(std::int64_t seconds);

}  // namespace korvel::app
