#pragma once

// The small replies: confirm and extend (a status with the trial's deadline and warning
// times), stop (a status) and events (which event ids the backend took and dropped).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/features/nopay/models/replies/nopay_trial_status.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayDeadlineResult {
  TrialStatus status;
  // The trial's end in milliseconds since 1970 (UTC).
  std::optional<std::int64_t> deadlineMs;
  // Seconds before the end at which the user is warned; [120, 60] when the reply has none.
  std::vector<std::int64_t> warnAtS;

  // "status" is required.
  static NopayDeadlineResult fromJson(const json::Json& object);
};

using NopayConfirm = NopayDeadlineResult;
using NopayExtend = NopayDeadlineResult;

struct NopayStopResult {
  TrialStatus status;

  // "status" is required; a "summary" is ignored.
  static NopayStopResult fromJson(const json::Json& object);
};

struct NopayEventsResult {
  std::set<std::string> acknowledged;
  std::set<std::string> dropped;

  static NopayEventsResult fromJson(const json::Json& object);
};

// The "status" member read as a TrialStatus; a format error "status: object expected" when
// it is no object.
TrialStatus nopayStatusOf(const json::Json& object);

}  // namespace korvel::app
