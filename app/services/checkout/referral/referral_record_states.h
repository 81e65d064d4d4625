#pragma once

// What the referral page reads off the programme's records beyond their fields: whether a
// payout is still open (and so may be cancelled), whether a reward is on hold or reversed,
// the weekly payout's wallet in short, and whether the summary lets the user invite friends
// to a plan (and why not).
//
//   isOpen(payout)                       // status "requested"
//   walletShort(weekly)                  // "ABCD…5678" for a 16-character address
//   invitePlanAvailable(summary, "shared"), invitePlanReason(summary, "shared") == "sold_out"

#include <optional>
#include <string>
#include <string_view>

#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_summary.h"

namespace korvel::app {

bool isOpen(const ReferralPayout& payout);
bool isReversed(const ReferralReward& reward);
bool isPending(const ReferralReward& reward);

// None without an address; the address itself below 13 characters; else its first 4
// characters, "…" and its last 4 (characters are code points).
std::optional<std::string> walletShort(const ReferralWeeklyPayout& weekly);

// "available" of the first plan option of that name; without one, true only for "personal".
bool invitePlanAvailable(const ReferralSummary& summary, std::string_view plan);
// Of the first plan option of that name: none when it is available, else its reason (which
// may be none); none when no option has that name.
std::optional<std::string> invitePlanReason(const ReferralSummary& summary, std::string_view plan);

}  // namespace korvel::app
