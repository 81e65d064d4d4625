/*
 * Works out the ladder position with plain arithmetic on seconds, keeping nothing between calls.
 * The cases run from the latest stage to the earliest, so a later session outranks the bonus and
 * the bonus outranks a missing connection.
 */
#include "app/features/nopay/flow_bc/ladder/nopay_c_ladder.h"

namespace korvel::app {
namespace {

std::optional<std::int64_t> positive(std::int64_t seconds) {
  if (seconds > 0) return seconds;
  return std::nullopt;
}

// Whole minutes to the nearest, halves away from zero (the remainder here is positive).
std::int64_t roundedMinutes(std::int64_t seconds) { return (seconds + 30) / 60; }

}  // namespace

NopayCLadder nopayCLadder(const TrialStatus* status, std::int64_t stage1Minutes) {
  NopayCLadder ladder;
  if (!status) return ladder;
  const std::int64_t stage1Seconds = stage1Minutes * 60;
  const std::int64_t remainder = status->capS - stage1Seconds;
  // With a first stage of 5 minutes, a cap of 1830 s leaves 1530 s, and (1530 + 30) / 60 gives 26.
  ladder.stage2Minutes = remainder <= 0 ? kNopayDefaultStage2Minutes : roundedMinutes(remainder);
  if (status->sessionNo >= 2) {
    ladder.stage = 2;
    ladder.stageSeconds = positive(status->allowedS);
  } else if (status->bonusGranted) {
    ladder.stage = 2;
    // After the bonus allowedS covers both stages, so the first is taken off: 1800 - 300 = 1500.
    ladder.stageSeconds = positive(status->allowedS - stage1Seconds);
  } else if (!status->connectedAt) {
    ladder.stage = 0;
  } else {
    ladder.stage = 1;
    ladder.stageSeconds = positive(status->allowedS);
  }
  return ladder;
}

}  // namespace korvel::app
