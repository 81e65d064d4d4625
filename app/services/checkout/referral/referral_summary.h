#pragma once

// ReferralSummary: the account's standing in the referral programme as the backend reports
// it: the invite code and link, the tier and reward rate, the hold before rewards are paid
// out, the smallest payout, the balances and the invite settings. Amounts are US dollars.
//
//   std::optional<ReferralSummary> summary = ReferralSummary::fromJson(body);   // none without a code
//   ReferralSummary shown = summary.value_or(ReferralSummary::empty());

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct ReferralSummary {
  std::string code;
  std::string link;
  std::int64_t tier = 1;
  // The reward rate in basis points of a referred payment.
  std::int64_t rateBps = 500;
  std::int64_t holdDays = 30;
  double minPayout = 10.0;
  // What can be paid out now.
  double balance = 0;
  // "can_spend": the balance may pay for services (only the literal true).
  bool canSpend = false;
  // Rewards still in their hold.
  double pending = 0;
  double earned = 0;
  double paidOut = 0;
  std::int64_t invited = 0;
  std::int64_t paying = 0;
  // Whoever accepts an invitation gets a promo of their own.
  bool inviteePromo = false;
  // The plan an invitation offers (empty: the default) and the plans it may offer.
  std::string invitePlan;
  std::vector<std::string> invitePlans;

  // The summary used when none was read: no code or link, tier 1, 500 basis points, 30 hold
  // days, a 10.00 minimum payout, every other number 0 and every list empty.
  static ReferralSummary empty() { return {}; }
  // None unless the body is an object with a non-empty "code". Reads "code", "link", "tier",
  // "rate_bps", "hold_days", "min_payout", "balance", "pending", "earned", "paid_out",
  // "invited", "paying", "invitee_promo", "invite_plan", "invite_plans" leniently.
  static std::optional<ReferralSummary> fromJson(const json::Json& body);
  json::Json toJson() const;

  bool operator==(const ReferralSummary&) const = default;
};

}  // namespace korvel::app
