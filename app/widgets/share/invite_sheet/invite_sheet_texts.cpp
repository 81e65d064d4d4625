/*
 * Turns a referral summary into the sentences of the invite sheet and the message handed on for
 * sharing. inviteRateNumber writes each rate that goes into a sentence, and inviteTopRateBps gives
 * the tier line its ceiling. The promotion and the first-payment rate switch the text key
 * separately, so the body has four variants. Nothing is kept between calls.
 */
#include "app/widgets/share/invite_sheet/invite_sheet_texts.h"

#include <algorithm>

#include "app/services/checkout/referral/referral_rates.h"

namespace korvel::app {

std::string inviteRateNumber(std::int64_t bps) {
  std::string text = _percent(bps);
  std::erase(text, '%');
  return text;
}

// Starts from the user's own rate, so an empty tier list gives that rate and the top is never
// below it: own 500 with one tier of 3500 gives 3500.
std::int64_t inviteTopRateBps(const ReferralSummary& summary) {
  std::int64_t top = summary.rateBps;
  for (const ReferralTier& tier : summary.tiers) top = std::max(top, tier.rateBps);
  return top;
}

std::string inviteSheetBody(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary) {
  const std::string rate = inviteRateNumber(summary.rateBps);
  const bool promo = invitePromoOn(summary);
  // inviteePromo is read only while the promotion is on; the plain texts take no percent, so the
  // empty string goes nowhere.
  const std::string percent = promo ? std::to_string(summary.inviteePromo->percent) : std::string();
  if (summary.firstPaymentRateBps < 1) {
    if (promo) return texts.tr("invite_after_payment_body_promo", {{"percent", percent}, {"rate", rate}});
    return texts.tr("invite_after_payment_body_plain", {{"rate", rate}});
  }
  const std::string first = inviteRateNumber(summary.firstPaymentRateBps);
  if (promo) return texts.tr("invite_after_payment_body_promo_v2", {{"percent", percent}, {"first", first}, {"rate", rate}});
  return texts.tr("invite_after_payment_body_plain_v2", {{"first", first}, {"rate", rate}});
}

std::optional<std::string> inviteSheetTierLine(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary) {
  const std::int64_t top = inviteTopRateBps(summary);
  if (summary.rateBps >= top) return std::nullopt;
  const char* k = summary.firstPaymentRateBps > 0 ? "invite_after_payment_tiers_v2" : "invite_after_payment_tiers";
  return texts.tr(k, {{"top", inviteRateNumber(top)}});
}

std::string inviteShareMessage(const toolkit::l10n::Localizations& texts, const ReferralSummary& summary,
                               const std::string& resolvedLink) {
  if (invitePromoOn(summary)) {
    return texts.tr("invite_after_payment_share_message_promo",
                    {{"percent", std::to_string(summary.inviteePromo->percent)}, {"url", resolvedLink}});
  }
  return texts.tr("referral_invite_message", {{"url", resolvedLink}});
}

}  // namespace korvel::app
