#include "app/services/checkout/referral/referral_deferred_match.h"

#include "app/services/checkout/referral/referral_fields.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

namespace {

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

ReferralDeferredMatch ReferralDeferredMatch::fromJson(const json::Json& body) {
  const std::string code = referralText(body, "code");
  if (json::booleanMember(body, "matched").value_or(false) && !code.empty()) {
    ReferralDeferredMatch match{.status = ReferralDeferredStatus::matched, .code = code};
    match.promoCode = nonEmpty(referralText(body, "promo_code"));
    if (json::presentMember(body, "promo_percent") != nullptr) {
      match.promoPercent = json::lenientInteger(body, "promo_percent", json::RealNumbers::whole).value_or(0);
    }
    match.invitePlan = nonEmpty(referralText(body, "invite_plan"));
    return match;
  }
  return ReferralDeferredMatch{.status = ReferralDeferredStatus::unmatched, .reason = nonEmpty(referralText(body, "reason"))};
}

}  // namespace korvel::app
