#pragma once

// One fact about a native blocked-site notice (subsystem 23's report) as an event record:
//
//   std::optional<json::Json> r = nativeNoticeFactRecord(id, "1002", "os_submitted", ts);
//       // {"event_id": id, "ts": ts, "name": "ui_action", "props": {"action":
//       //  "blocked_os_notification", "source": "blocked_rule", "state": "os_submitted"}}
//
// The caller's id and time stay, so the same fact reported twice is the same event. The
// states "os_submission_failed" and "explanation_open_failed" make an "app_error" with
// "reason" (the state) and the error metadata's "code" and "where". None for invalid input:
// an owner that is not a decimal number without leading zero (at most 19 digits), an id
// that is no valid UUID, a ts of 0 or less, or a state outside the list.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

std::optional<json::Json> nativeNoticeFactRecord(const std::string& eventId, const std::string& owner,
                                                 const std::string& state, std::int64_t ts);

}  // namespace korvel::app
