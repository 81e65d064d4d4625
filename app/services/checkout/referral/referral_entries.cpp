/*
 * Builds the entries of the payout, reward and people lists from JSON items. Each reader looks at
 * the date first and gives none without it; the other fields fall back to a default, so the date
 * alone decides whether an item is kept.
 */
#include "app/services/checkout/referral/referral_entries.h"

#include "app/services/checkout/referral/referral_fields.h"

namespace korvel::app {

using referral::_double;
using referral::_int;

// An item holding only a valid "requested_at" is accepted, with id 0, amount 0 and status
// "requested". An empty status text is kept as it is, since the default covers only a missing or
// unreadable one.
std::optional<ReferralPayout> ReferralPayout::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "requested_at");
  if (!at) return std::nullopt;
  return ReferralPayout{.id = _int(item, "id"),
                        .amount = _double(item, "amount"),
                        .destination = referralText(item, "destination"),
                        .status = referralText(item, "status", "requested"),
                        .note = referralText(item, "note"),
                        .requestedAt = *at};
}

std::optional<ReferralReward> ReferralReward::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "created_at");
  if (!at) return std::nullopt;
  const std::string kind = referralText(item, "kind");
  // The match is exact, and an unknown kind leaves this empty without rejecting the reward, so
  // callers must handle a reward of no kind.
  std::optional<ReferralRewardKind> rewardKind;
  if (kind == "first") rewardKind = ReferralRewardKind::first;
  if (kind == "repeat") rewardKind = ReferralRewardKind::repeat;
  return ReferralReward{.id = _int(item, "id"),
                        .emailMasked = referralText(item, "email_masked"),
                        .rateBps = _int(item, "rate_bps"),
                        .amount = _double(item, "amount"),
                        .status = referralText(item, "status", "pending"),
                        .kind = rewardKind,
                        .createdAt = *at};
}

// The model has no id, so entries with the same masked address can be told apart only by their
// other fields.
std::optional<ReferralPerson> ReferralPerson::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "joined_at");
  if (!at) return std::nullopt;
  return ReferralPerson{.emailMasked = referralText(item, "email_masked"),
                        .purchases = _int(item, "purchases"),
                        .earned = _double(item, "earned"),
                        .joinedAt = *at};
}

}  // namespace korvel::app
