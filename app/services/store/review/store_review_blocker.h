#pragma once

// What keeps the rating prompt from asking now, from its stored state alone; the first rule
// that applies is the reason, none when none does:
//   1. unless one session moved 20 MiB: fewer than 3 successes "few_connections", fewer than 2
//      days "few_days", no first success or one less than 72 hours ago "too_early";
//   2. a request less than 120 days ago "cooldown";
//   3. a failed connect less than an hour ago "recent_failure";
//   4. a server refusal less than 7 days ago "server_no".
// A stored time in the future counts as recent.
//
//   if (std::optional<std::string> why = storeReviewBlocker(state, nowMs)) return;  // *why: "cooldown"

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/store/review/store_review_state.h"

namespace korvel::app {

std::optional<std::string> storeReviewBlocker(const StoreReviewState& state, std::int64_t nowMs);

}  // namespace korvel::app
