/*
 * Builds the end-shown mark and tells by its leading id whether a mark belongs to a trial.
 */
#include "app/features/nopay/engine/memories/nopay_end_shown_mark.h"

namespace korvel::app {

std::string nopayEndShownMark(std::int64_t trialId, std::int64_t sessionNo, bool bonusGranted) {
  return std::to_string(trialId) + ":" + std::to_string(sessionNo) + ":" + (bonusGranted ? "true" : "false");
}

bool nopayEndShownMarkIsFor(std::string_view mark, std::int64_t trialId) {
  const std::string prefix = std::to_string(trialId) + ":";
  // substr cuts its length to what is there, so a mark shorter than the prefix just compares
  // unequal.
  return mark.substr(0, prefix.size()) == prefix;
}

}  // namespace korvel::app
