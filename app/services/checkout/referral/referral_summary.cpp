/*
 * Turns the backend's referral answer into typed values and writes them back as JSON under the
 * same keys. ReferralSummary::fromJson drives the reading: it hands each nested part to that
 * part's own fromJson, which returns none when the part does not hold, so one bad tier or promo is
 * dropped without losing the summary. Text is normalised before it is checked, and flags count
 * only as real booleans. toJson leaves out the optional parts that are none, so that reading its
 * output again gives an equal summary.
 */
#include "app/services/checkout/referral/referral_summary.h"

#include "app/services/checkout/referral/invite_plan.h"
#include "app/services/checkout/referral/referral_fields.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

using referral::_double;
using referral::_int;

namespace {

// Lets the callers pass a reference on without checking for absence: the part parsers reject a
// null because it is not an object. The null is static, so the returned reference stays valid
// after the call.
const json::Json& memberOrNull(const json::Json& object, std::string_view key) {
  static const json::Json kNull;
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? kNull : *value;
}

// Text such as "true" or the number 1 is not a boolean and so reads as false, as does a missing
// key. Permissions such as can_spend therefore need an explicit true.
bool exactlyTrue(const json::Json& object, std::string_view key) { return json::booleanMember(object, key).value_or(false); }

// Keeps the order of the items and skips those for which read returns none. A missing key or a
// value that is not an array gives an empty list, not a failure.
template <class T, class Read>
std::vector<T> listOf(const json::Json& object, std::string_view key, Read read) {
  std::vector<T> items;
  const json::Json* list = json::presentMember(object, key);
  if (list == nullptr || !list->is_array()) return items;
  for (const json::Json& item : *list) {
    if (std::optional<T> value = read(item)) items.push_back(std::move(*value));
  }
  return items;
}

}  // namespace

// Does not test that value is an object and cannot report failure; ReferralSummary::fromJson
// filters the items before it calls this.
ReservedReferralPayment ReservedReferralPayment::fromJson(const json::Json& value) {
  return {.invoiceId = _int(value, "invoice_id"), .bonusAmount = _double(value, "bonus_amount"),
          .paymentUrl = referralText(value, "payment_url")};
}

std::optional<ReferralTier> ReferralTier::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  ReferralTier tier{.level = _int(value, "level"), .minCount = _int(value, "min_count"), .rateBps = _int(value, "rate_bps")};
  // The numbers are read leniently, so a level or rate that is missing or unreadable has become 0
  // and drops the row here. A min_count of 0 is accepted.
  if (tier.level <= 0 || tier.rateBps <= 0) return std::nullopt;
  return tier;
}

std::optional<ReferralInviteePromo> ReferralInviteePromo::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // The code is trimmed before the emptiness check below, so a code of spaces counts as empty. A
  // false enabled or available does not drop the promo; both are carried along for the caller to
  // look at.
  ReferralInviteePromo promo{.enabled = exactlyTrue(value, "enabled"),
                             .code = text::asciiUpper(text::trim(referralText(value, "code"))),
                             .percent = _int(value, "percent"),
                             .available = exactlyTrue(value, "available")};
  // An unreadable percent has been read as 0, so this range check also removes promos whose
  // percent was not a number.
  if (promo.code.empty() || promo.percent < 1 || promo.percent > 99) return std::nullopt;
  return promo;
}

std::optional<ReferralInvitePlanOption> ReferralInvitePlanOption::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  ReferralInvitePlanOption option{.plan = text::trimmedAsciiLower(referralText(value, "plan")),
                                  .available = exactlyTrue(value, "available")};
  // Checked after trimming, so a blank plan name is dropped too. A name that is not a known plan
  // is kept.
  if (option.plan.empty()) return std::nullopt;
  const std::string reason(text::trim(referralText(value, "reason")));
  // A blank reason stays none, so callers need not tell an empty text from a missing one.
  if (!reason.empty()) option.reason = reason;
  return option;
}

// Takes two members of the body because the wallet is sent beside the weekly payout, not inside
// it. A missing or unset wallet leaves the payout in place without an address.
std::optional<ReferralWeeklyPayout> ReferralWeeklyPayout::fromJson(const json::Json& weekly, const json::Json& wallet) {
  if (!weekly.is_object()) return std::nullopt;
  ReferralWeeklyPayout payout{.threshold = _double(weekly, "threshold")};
  // Written as a negated comparison so that a NaN threshold is refused as well; "threshold <= 0"
  // would let it through.
  if (!(payout.threshold > 0)) return std::nullopt;
  if (wallet.is_object() && exactlyTrue(wallet, "set")) {
    const std::string address(text::trim(referralText(wallet, "address")));
    if (!address.empty()) payout.walletAddress = address;
  }
  return payout;
}

std::optional<ReferralSummary> ReferralSummary::fromJson(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  ReferralSummary summary;
  summary.code = referralText(body, "code");
  // The code is the one member the summary cannot do without; the members after it fall back to
  // zeros, empty values or none.
  if (summary.code.empty()) return std::nullopt;
  summary.link = referralText(body, "link");
  // These reads replace the struct's defaults, which therefore describe empty() and not a partial
  // answer. A min_payout of "x", for instance, gives 0 and not 10.
  summary.invited = _int(body, "invited");
  summary.active = _int(body, "active");
  summary.paying = _int(body, "paying");
  summary.tier = _int(body, "tier");
  summary.rateBps = _int(body, "rate_bps");
  summary.firstPaymentRateBps = _int(body, "first_payment_rate_bps");
  summary.nextTier = _int(body, "next_tier");
  summary.nextTierAt = _int(body, "next_tier_at");
  summary.nextTierRate = _int(body, "next_tier_rate");
  summary.balance = _double(body, "balance");
  summary.canSpend = exactlyTrue(body, "can_spend");
  // ReservedReferralPayment::fromJson returns a plain value, so this lambda adds the object check
  // and the optional that listOf expects. Without it an item such as 3 would become a payment full
  // of zeros.
  summary.reservedPayments = listOf<ReservedReferralPayment>(body, "reserved_payments", [](const json::Json& item) {
    return item.is_object() ? std::optional(ReservedReferralPayment::fromJson(item)) : std::nullopt;
  });
  summary.pending = _double(body, "pending");
  summary.earned = _double(body, "earned");
  summary.paidOut = _double(body, "paid_out");
  summary.holdDays = _int(body, "hold_days");
  summary.minPayout = _double(body, "min_payout");
  summary.tiers = listOf<ReferralTier>(body, "tiers", &ReferralTier::fromJson);
  summary.inviteePromo = ReferralInviteePromo::fromJson(memberOrNull(body, "invitee_promo"));
  // When weekly_payout is absent the wallet is ignored, even if it is set.
  summary.weeklyPayout = ReferralWeeklyPayout::fromJson(memberOrNull(body, "weekly_payout"), memberOrNull(body, "payout_wallet"));
  summary.invitePlan = InvitePlan::fromLink(memberOrNull(body, "invite_plan"));
  summary.invitePlans = listOf<ReferralInvitePlanOption>(body, "invite_plans", &ReferralInvitePlanOption::fromJson);
  return summary;
}

// The keys must stay in step with those fromJson reads; a member added to one and not to the other
// would be lost on a round trip.
json::Json ReferralSummary::toJson() const {
  json::Json reserved = json::Json::array();
  for (const ReservedReferralPayment& p : reservedPayments) {
    reserved.push_back({{"invoice_id", p.invoiceId}, {"bonus_amount", p.bonusAmount}, {"payment_url", p.paymentUrl}});
  }
  json::Json tierTable = json::Json::array();
  for (const ReferralTier& t : tiers) tierTable.push_back({{"level", t.level}, {"min_count", t.minCount}, {"rate_bps", t.rateBps}});
  json::Json plans = json::Json::array();
  for (const ReferralInvitePlanOption& o : invitePlans) {
    json::Json option{{"plan", o.plan}, {"available", o.available}};
    // The key is written only when there is a reason, which reads back as none when absent.
    if (o.reason) option["reason"] = *o.reason;
    plans.push_back(std::move(option));
  }
  json::Json out{{"code", code},
                 {"link", link},
                 {"invited", invited},
                 {"active", active},
                 {"paying", paying},
                 {"tier", tier},
                 {"rate_bps", rateBps},
                 {"first_payment_rate_bps", firstPaymentRateBps},
                 {"next_tier", nextTier},
                 {"next_tier_at", nextTierAt},
                 {"next_tier_rate", nextTierRate},
                 {"balance", balance},
                 {"can_spend", canSpend},
                 {"reserved_payments", std::move(reserved)},
                 {"pending", pending},
                 {"earned", earned},
                 {"paid_out", paidOut},
                 {"hold_days", holdDays},
                 {"min_payout", minPayout},
                 {"tiers", std::move(tierTable)},
                 {"invite_plans", std::move(plans)}};
  if (inviteePromo) {
    out["invitee_promo"] = {{"enabled", inviteePromo->enabled},
                            {"code", inviteePromo->code},
                            {"percent", inviteePromo->percent},
                            {"available", inviteePromo->available}};
  }
  if (weeklyPayout) {
    out["weekly_payout"] = {{"threshold", weeklyPayout->threshold}};
    // The address goes back to its own top-level key with set true, because fromJson takes an
    // address only from a wallet marked as set.
    if (weeklyPayout->walletAddress) out["payout_wallet"] = {{"set", true}, {"address", *weeklyPayout->walletAddress}};
  }
  if (invitePlan) out["invite_plan"] = *invitePlan;
  return out;
}

}  // namespace korvel::app
