#pragma once

// The rules the referral page's cards draw by: how far the tier bar is filled, how tall the
// history view is, how the invite link is written in its box, and the texts of the history
// rows that depend on a record's status and kind.
//
//   tierProgress(summary)              // active / (active + next_tier_at), full at the top tier
//   referralTabHeight(3) == 238;       // rows of 66 with 8 between, 16 around, at most 6 rows
//   inviteLinkShown("https://k.test/r/A") == "k.test/r/A"

#include <cstddef>
#include <string>

#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

// 1 when there is no next tier or it needs no more invitees; else active / (active +
// next_tier_at), within 0..1.
double tierProgress(const ReferralSummary& summary);

// The height of the history view for its longest list: 160 when all are empty, else
// min(rows, 6) × 74 + 16.
double referralTabHeight(std::size_t longestList);

// The link without its leading "http://" or "https://" (the first only).
std::string inviteLinkShown(const std::string& link);

// The second line of a reward row: its kind's text with its rate, then " · " and its status
// text when it has one; without a kind the status text, else "referral_reward_available".
std::string rewardSubtitle(const toolkit::l10n::Localizations& texts, const ReferralReward& reward,
                           const ReferralSummary& summary);

// The translation key of a payout's title: "referral_payout_status_" and its status.
std::string payoutTitleKey(const ReferralPayout& payout);

}  // namespace korvel::app
