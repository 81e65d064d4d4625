#pragma once

// The instants of a paired entry (paid until, trial end, hold until) as the backend sends
// them: an ISO 8601 date-time where a blank may stand for the "T" and a time without a zone
// is UTC. The result stays a UTC instant; screens convert it to local time to show it.
//
//   parseEntryUtc(json::Json("2025-03-01 10:00:00"));        // 10:00 UTC
//   parseEntryUtc(json::Json("2025-03-01T10:00:00+03:00"));  // 07:00 UTC
//   parseEntryUtc(json::Json("2025-03-01"));                 // none: a zone only follows a time

#include <optional>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// None for a blank or unreadable value (any JSON type; null and absent read as blank).
std::optional<time::MicroTime> parseEntryUtc(const json::Json* value);
std::optional<time::MicroTime> parseEntryUtc(const json::Json& value);

}  // namespace korvel::app
