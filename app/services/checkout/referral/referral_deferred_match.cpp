/*
 * Reads the backend's answer about a fresh install, in its newer or older layout. fromJson first
 * decides whether the body is a match at all, then takes the promo from one layout and the plan
 * from one key. Blank texts and percents out of range become none, so a bad extra does not cost
 * the match.
 */
#include "app/services/checkout/referral/referral_deferred_match.h"

#include "app/services/checkout/referral/invite_plan.h"
#include "app/services/checkout/referral/referral_fields.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// The result is copied into its own string because the view points into the argument, often a
// temporary of the caller.
std::optional<std::string> nonEmpty(std::string_view text) {
  const std::string_view trimmed = text::trim(text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A discount of 1 to 99 percent; anything else is none.
std::optional<std::int64_t> percentIn(const json::Json& value) {
  // Truncation comes before the range test: 99.9 becomes 99 and is kept, 0.9 becomes 0 and is
  // none. An unreadable value also becomes 0 and drops out.
  const std::int64_t percent = json::lenientInteger(value, json::RealNumbers::truncated).value_or(0);
  if (percent < 1 || percent > 99) return std::nullopt;
  return percent;
}

}  // namespace

ReferralDeferredMatch ReferralDeferredMatch::fromJson(const json::Json& body) {
  const std::string code = std::string(text::trim(referralText(body, "code")));
  // Both conditions are needed: a body that says matched but has a blank code falls through to the
  // unmatched return.
  if (json::booleanMember(body, "matched").value_or(false) && !code.empty()) {
    ReferralDeferredMatch match{.status = ReferralDeferredStatus::matched, .code = code};
    // "promo" is {"code", "percent"} or the code alone; older replies name them apart.
    if (const json::Json* promo = json::presentMember(body, "promo"); promo != nullptr && promo->is_object()) {
      // Layouts are not mixed: an object without "percent" leaves promoPercent empty even if
      // "promo_percent" is present.
      match.promoCode = nonEmpty(referralText(*promo, "code"));
      if (const json::Json* percent = json::presentMember(*promo, "percent")) match.promoPercent = percentIn(*percent);
    } else if (promo != nullptr) {
      match.promoCode = nonEmpty(referralText(body, "promo"));
    } else {
      match.promoCode = nonEmpty(referralText(body, "promo_code"));
      if (const json::Json* percent = json::presentMember(body, "promo_percent")) match.promoPercent = percentIn(*percent);
    }
    const json::Json* plan = json::presentMember(body, "plan");
    // The older key is tried only when "plan" is missing, not when its value fails to give a plan.
    if (plan == nullptr) plan = json::presentMember(body, "invite_plan");
    if (plan != nullptr) match.invitePlan = InvitePlan::fromLink(*plan);
    return match;
  }
  return ReferralDeferredMatch{.status = ReferralDeferredStatus::unmatched, .reason = nonEmpty(referralText(body, "reason"))};
}

}  // namespace korvel::app
