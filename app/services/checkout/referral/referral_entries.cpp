#include "app/services/checkout/referral/referral_entries.h"

#include "app/services/checkout/referral/referral_fields.h"
#include "lib/json/lenient_members.h"

namespace korvel::app {

std::optional<ReferralPayout> ReferralPayout::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "requested_at");
  if (!at) return std::nullopt;
  return ReferralPayout{.id = json::lenientInteger(item, "id", json::RealNumbers::whole).value_or(0),
                        .amount = json::lenientReal(item, "amount").value_or(0),
                        .destination = referralText(item, "destination"),
                        .status = referralText(item, "status", "requested"),
                        .note = referralText(item, "note"),
                        .requestedAt = *at};
}

std::optional<ReferralReward> ReferralReward::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "created_at");
  if (!at) return std::nullopt;
  const std::string kind = referralText(item, "kind");
  std::optional<ReferralRewardKind> rewardKind;
  if (kind == "first") rewardKind = ReferralRewardKind::first;
  if (kind == "repeat") rewardKind = ReferralRewardKind::repeat;
  return ReferralReward{.id = json::lenientInteger(item, "id", json::RealNumbers::whole).value_or(0),
                        .emailMasked = referralText(item, "email_masked"),
                        .rateBps = json::lenientInteger(item, "rate_bps", json::RealNumbers::whole).value_or(0),
                        .amount = json::lenientReal(item, "amount").value_or(0),
                        .status = referralText(item, "status", "pending"),
                        .kind = rewardKind,
                        .createdAt = *at};
}

std::optional<ReferralPerson> ReferralPerson::fromJson(const json::Json& item) {
  const std::optional<time::WallTime> at = referralTime(item, "joined_at");
  if (!at) return std::nullopt;
  return ReferralPerson{.emailMasked = referralText(item, "email_masked"),
                        .purchases = json::lenientInteger(item, "purchases", json::RealNumbers::whole).value_or(0),
                        .earned = json::lenientReal(item, "earned").value_or(0),
                        .joinedAt = *at};
}

}  // namespace korvel::app
