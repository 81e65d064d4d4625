#pragma once

// NopayRaceResult: the outcome of one base race: the winner (none when no base answered),
// the attempts recorded before the race finished, in the order they ended, and the race's
// duration.
//
//   result.eventProps()   // {"winner": "fallback", "ms": 312, "tried": [<first 8 attempts>]}

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/features/nopay/api/race/nopay_race_attempt.h"
#include "app/features/nopay/api/transport/nopay_base.h"
#include "lib/json/json.h"

namespace korvel::app {

struct NopayRaceResult {
  static constexpr std::size_t kMaxEventAttempts = 8;

  std::optional<NopayBase> base;
  std::vector<NopayRaceAttempt> attempts;
  // From the start of the race to its finish.
  std::int64_t ms = 0;

  // The properties of the "nopay_api_race" event: winner (the via word, "none" without
  // one), ms, and tried (at most the first 8 attempts).
  json::Json eventProps() const;
  // At least one attempt, and every one ended in a time-out.
  bool allTimedOut() const;
};

}  // namespace korvel::app
