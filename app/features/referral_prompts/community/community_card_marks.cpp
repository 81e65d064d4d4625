/*
 * Compares the current time with both stored marks; when both are 0, any present-day time passes.
 */
#include "app/features/referral_prompts/community/community_card_marks.h"

namespace korvel::app {

bool communityCardDue(std::int64_t nowMs, const CommunityCardMarks& marks) {
  return nowMs >= marks.hiddenUntil && nowMs - marks.lastShown >= CommunityCardMarks::kWeekMs;
}

}  // namespace korvel::app
