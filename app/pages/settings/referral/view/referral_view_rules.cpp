/*
 * Pure functions that turn summary and record values into the numbers and texts the cards show;
 * they keep no state and can be called in any order.
 */
#include "app/pages/settings/referral/view/referral_view_rules.h"

#include <algorithm>
#include <optional>

#include "app/services/checkout/referral/referral_rates.h"
#include "app/services/checkout/referral/referral_record_states.h"

namespace korvel::app {

double tierProgress(const ReferralSummary& summary) {
  if (summary.nextTier == 0 || summary.nextTierAt <= 0) return 1.0;
  // nextTierAt counts the invitees still missing, so the whole is the sum: 3 active and 2 missing
  // give 3 / 5 = 0.6.
  const double whole = static_cast<double>(summary.active + summary.nextTierAt);
  // Guards the division, as a negative active count could bring the sum to 0 or below.
  if (whole <= 0) return 1.0;
  return std::clamp(static_cast<double>(summary.active) / whole, 0.0, 1.0);
}

double referralTabHeight(std::size_t longestList) {
  if (longestList == 0) return 160;
  // Capped before multiplying: 7 rows count as 6, giving 460.
  return static_cast<double>(std::min<std::size_t>(longestList, 6)) * 74 + 16;
}

std::string inviteLinkShown(const std::string& link) {
  for (const char* scheme : {"https://", "http://"}) {
    if (link.starts_with(scheme)) return link.substr(std::char_traits<char>::length(scheme));
  }
  return link;
}

std::string rewardSubtitle(const toolkit::l10n::Localizations& texts, const ReferralReward& reward,
                           const ReferralSummary& summary) {
  std::optional<std::string> status;
  // Checked first, so a reversed reward is never described as pending.
  if (isReversed(reward)) {
    status = texts.tr("referral_reward_reversed");
  } else if (isPending(reward)) {
    status = texts.tr("referral_reward_pending", {{"days", std::to_string(summary.holdDays)}});
  }
  if (!reward.kind) return status ? *status : texts.tr("referral_reward_available", {{"rate", ratePercent(reward)}});
  const char* kind =
      *reward.kind == ReferralRewardKind::first ? "referral_reward_kind_first" : "referral_reward_kind_repeat";
  std::string line = texts.tr(kind, {{"rate", ratePercent(reward)}});
  if (status) line += " \u00B7 " + *status;
  return line;
}

std::string payoutTitleKey(const ReferralPayout& payout) { return "referral_payout_status_" + payout.status; }

}  // namespace korvel::app
