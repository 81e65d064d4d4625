/*
 * Turns the upsell and a link's alternative into a label and a trial flag; entry() later carries
 * that flag into the purchase, so the button's text and the purchase it opens agree.
 */
#include "app/features/free_tier/offers/free_personal_offer.h"

namespace korvel::app {

PurchaseEntry PersonalOffer::entry() const {
  PurchaseEntry entry;
  entry.tab = PurchaseTab::personal;
  entry.trial = trial;
  entry.renew = false;
  entry.freeRoute = true;
  return entry;
}

PersonalOffer personalOfferFor(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell,
                               std::optional<UpsellAlt> alt) {
  // Asking for the trial does not grant it: with trialAvailable false, UpsellAlt::trial falls
  // through to the priced or plain personal label.
  if (upsell && upsell->trialAvailable && (!alt || *alt == UpsellAlt::trial)) {
    return {.label = texts.tr("free_period_cta_personal_trial"), .trial = true};
  }
  // Empty both for a missing upsell and for one whose price may not be shown.
  const std::optional<std::string> price = upsell ? upsell->personalMonthSum() : std::nullopt;
  if (price) return {.label = texts.tr("free_period_cta_personal_price", {{"price", *price}}), .trial = false};
  return {.label = texts.tr("free_period_cta_personal"), .trial = false};
}

std::string sharedOfferLabel(const toolkit::l10n::Localizations& texts, const std::optional<FreeUpsell>& upsell) {
  if (const std::optional<std::string> price = upsell ? upsell->sharedYearSum() : std::nullopt) {
    return texts.tr("free_period_cta_shared_year", {{"price", *price}});
  }
  return texts.tr("free_period_cta_shared");
}

}  // namespace korvel::app
