#pragma once

// NopayCLadder: where a flow B/C test drive stands on its two-stage ladder, derived afresh
// from the server's trial status for every view.
//
//   NopayCLadder at = nopayCLadder(status, 5);
//   if (at.stage == 2 && at.stageSeconds) ...   // the second stage runs, this many seconds allowed

#include <cstdint>
#include <optional>

#include "app/features/nopay/models/replies/nopay_trial_status.h"

namespace korvel::app {

struct NopayCLadder {
  // 0: not connected yet (or no status); 1: the first stage runs; 2: the second stage runs
  // (after the sign-in bonus, or in any later session).
  int stage = 0;
  // Seconds allowed in the current stage; none in stage 0 and whenever the value is not positive.
  std::optional<std::int64_t> stageSeconds;
  // The second stage's length in minutes; 25 when the status's cap leaves nothing after stage 1.
  std::int64_t stage2Minutes = 25;

  friend bool operator==(const NopayCLadder&, const NopayCLadder&) = default;
};

inline constexpr std::int64_t kNopayDefaultStage2Minutes = 25;

NopayCLadder nopayCLadder(const TrialStatus* status, std::int64_t stage1Minutes);
inline NopayCLadder nopayCLadder(const std::optional<TrialStatus>& status, std::int64_t stage1Minutes) {
  return nopayCLadder(status ? &*status : nullptr, stage1Minutes);
}

}  // namespace korvel::app
