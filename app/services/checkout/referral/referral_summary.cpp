#include "app/services/checkout/referral/referral_summary.h"

#include "app/services/checkout/referral/referral_fields.h"
#include "lib/json/lenient_members.h"
#include "lib/json/members.h"

namespace korvel::app {

std::optional<ReferralSummary> ReferralSummary::fromJson(const json::Json& body) {
  if (!body.is_object()) return std::nullopt;
  ReferralSummary summary;
  summary.code = referralText(body, "code");
  if (summary.code.empty()) return std::nullopt;
  summary.link = referralText(body, "link");
  summary.tier = json::lenientInteger(body, "tier", json::RealNumbers::whole).value_or(summary.tier);
  summary.rateBps = json::lenientInteger(body, "rate_bps", json::RealNumbers::whole).value_or(summary.rateBps);
  summary.holdDays = json::lenientInteger(body, "hold_days", json::RealNumbers::whole).value_or(summary.holdDays);
  summary.minPayout = json::lenientReal(body, "min_payout").value_or(summary.minPayout);
  summary.balance = json::lenientReal(body, "balance").value_or(0);
  summary.canSpend = json::booleanMember(body, "can_spend").value_or(false);
  summary.pending = json::lenientReal(body, "pending").value_or(0);
  summary.earned = json::lenientReal(body, "earned").value_or(0);
  summary.paidOut = json::lenientReal(body, "paid_out").value_or(0);
  summary.invited = json::lenientInteger(body, "invited", json::RealNumbers::whole).value_or(0);
  summary.paying = json::lenientInteger(body, "paying", json::RealNumbers::whole).value_or(0);
  summary.inviteePromo = json::booleanMember(body, "invitee_promo").value_or(false);
  summary.invitePlan = referralText(body, "invite_plan");
  if (const json::Json* plans = json::presentMember(body, "invite_plans"); plans != nullptr && plans->is_array()) {
    for (const json::Json& plan : *plans) {
      if (plan.is_string() && !plan.get_ref<const std::string&>().empty()) summary.invitePlans.push_back(plan.get<std::string>());
    }
  }
  return summary;
}

json::Json ReferralSummary::toJson() const {
  return json::Json{{"code", code},          {"link", link},         {"tier", tier},
                    {"rate_bps", rateBps},   {"hold_days", holdDays}, {"min_payout", minPayout},
                    {"balance", balance},    {"can_spend", canSpend}, {"pending", pending},   {"earned", earned},
                    {"paid_out", paidOut},   {"invited", invited},   {"paying", paying},
                    {"invitee_promo", inviteePromo}, {"invite_plan", invitePlan}, {"invite_plans", invitePlans}};
}

}  // namespace korvel::app
