#pragma once

// ReferralSummary: the account's standing in the referral programme as the backend reports
// it: the invite code and link, the counts, the tier and reward rates with the tier table,
// the hold before rewards are paid out, the smallest payout, the balances and the payments
// reserved from them, the friend's discount, the weekly payout and the invite plans. Amounts
// are US dollars; numbers are read leniently (_int, _double: a number or its text, else 0).
//
//   std::optional<ReferralSummary> summary = ReferralSummary::fromJson(body);   // none without a code
//   ReferralSummary shown = summary.value_or(ReferralSummary::empty());

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

// A payment reserved from the balance.
struct ReservedReferralPayment {
  std::int64_t invoiceId = 0;
  double bonusAmount = 0;
  std::string paymentUrl;

  // "invoice_id", "bonus_amount", "payment_url" of an object.
  static ReservedReferralPayment fromJson(const json::Json& value);
  bool operator==(const ReservedReferralPayment&) const = default;
};

// One row of the tier table.
struct ReferralTier {
  std::int64_t level = 0;
  // The count of invited people that reaches it.
  std::int64_t minCount = 0;
  std::int64_t rateBps = 0;

  // None unless "level" and "rate_bps" are both above 0.
  static std::optional<ReferralTier> fromJson(const json::Json& value);
  bool operator==(const ReferralTier&) const = default;
};

// The discount the invited friend gets.
struct ReferralInviteePromo {
  bool enabled = false;
  // Trimmed, upper case.
  std::string code;
  // 1 to 99.
  std::int64_t percent = 0;
  bool available = false;

  // None unless the code is not empty and the percent lies in 1 to 99.
  static std::optional<ReferralInviteePromo> fromJson(const json::Json& value);
  bool operator==(const ReferralInviteePromo&) const = default;
};

// A plan the account may invite friends to.
struct ReferralInvitePlanOption {
  // Trimmed, lower case; any non-empty text stays.
  std::string plan;
  bool available = false;
  // Why it is not available; none when empty.
  std::optional<std::string> reason;

  static std::optional<ReferralInvitePlanOption> fromJson(const json::Json& value);
  bool operator==(const ReferralInvitePlanOption&) const = default;
};

// The automatic weekly payout.
struct ReferralWeeklyPayout {
  double threshold = 0;
  // Only when the wallet is set and its address is not blank.
  std::optional<std::string> walletAddress;

  // None unless "weekly_payout" is an object whose "threshold" is above 0.
  static std::optional<ReferralWeeklyPayout> fromJson(const json::Json& weekly, const json::Json& wallet);
  bool operator==(const ReferralWeeklyPayout&) const = default;
};

struct ReferralSummary {
  std::string code;
  std::string link;
  std::int64_t invited = 0;
  std::int64_t active = 0;
  // Invited people who paid (a count some answers carry).
  std::int64_t paying = 0;
  std::int64_t tier = 1;
  // The reward rate in basis points of a referred payment.
  std::int64_t rateBps = 500;
  // The rate on an invitee's first payment; 0 when there is none.
  std::int64_t firstPaymentRateBps = 0;
  std::int64_t nextTier = 0;
  std::int64_t nextTierAt = 0;
  std::int64_t nextTierRate = 0;
  // What can be paid out now.
  double balance = 0;
  // "can_spend": the balance may pay for services (only the literal true).
  bool canSpend = false;
  std::vector<ReservedReferralPayment> reservedPayments;
  // Rewards still in their hold.
  double pending = 0;
  double earned = 0;
  double paidOut = 0;
  std::int64_t holdDays = 30;
  double minPayout = 10.0;
  std::vector<ReferralTier> tiers;
  std::optional<ReferralInviteePromo> inviteePromo;
  std::optional<ReferralWeeklyPayout> weeklyPayout;
  // The plan an invitation offers (InvitePlan), and the plans it may offer.
  std::optional<std::string> invitePlan;
  std::vector<ReferralInvitePlanOption> invitePlans;

  // The summary used when none was read: no code or link, tier 1, 500 basis points, 30 hold
  // days, a 10.00 minimum payout, every other number 0, every list empty, nothing optional.
  static ReferralSummary empty() { return {}; }
  // None unless the body is an object with a non-empty "code".
  static std::optional<ReferralSummary> fromJson(const json::Json& body);
  json::Json toJson() const;

  bool operator==(const ReferralSummary&) const = default;
};

}  // namespace korvel::app
