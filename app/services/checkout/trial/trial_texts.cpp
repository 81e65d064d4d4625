/*
 * Turns a trial offer into the localised lines of the trial screens and into the address where the
 * trial is managed. The renewal and terms lines take the price and period from the offer and name
 * the period through the same lookup, so they cannot disagree. A missing offer selects the Apple
 * wording and the store's subscription page.
 */
#include "app/services/checkout/trial/trial_texts.h"

#include "app/localization/website_locale_prefix.h"
#include "app/services/api/my_api.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/site/site_endpoint.h"

namespace korvel::app {

std::string trialPeriodLabel(const toolkit::l10n::Localizations& texts, std::string_view period) {
  if (period == "P1M") return texts.tr("store_period_month");
  if (period == "P3M") return texts.tr("store_period_3_months");
  if (period == "P6M") return texts.tr("store_period_6_months");
  // TrialOffer::period() counts in months, so a yearly offer arrives as "P12M"; "P1Y" is the same
  // length written in years.
  if (period == "P1Y" || period == "P12M") return texts.tr("store_period_year");
  return std::string(period);
}

std::string trialRenewalText(const toolkit::l10n::Localizations& texts, const TrialOffer& offer) {
  return texts.tr("store_trial_then",
                  {{"price", offer.priceText()}, {"period", trialPeriodLabel(texts, offer.period())}});
}

std::string trialCancelText(const toolkit::l10n::Localizations& texts, const std::optional<TrialOffer>& offer) {
  // Without an offer there is no known charge date, and the placeholder is filled with an empty
  // text.
  return texts.tr(offer ? "trial_welcome_cancel_gateway" : "trial_welcome_cancel_apple",
                  {{"date", offer ? offer->firstCharge : std::string()}});
}

std::string trialTermsThenText(const toolkit::l10n::Localizations& texts, const TrialOffer& offer) {
  return texts.tr("trial_terms_then_gateway", {{"price", offer.priceText()},
                                               {"period", trialPeriodLabel(texts, offer.period())},
                                               {"date", offer.firstCharge}});
}

std::string trialManagementUrl(const std::optional<TrialOffer>& offer) {
  if (!offer) return kAppleSubscriptionsUrl;
  return SiteEndpoint::url(websiteLocalePrefix(MyAPI::languageCode()) + "/account-page/active-services");
}

toolkit::async::Task<void> manageTrialSubscription(std::optional<TrialOffer> offer) {
  // The address is built inside the try as well, so an error from there ends as quietly as a
  // failed launch.
  try {
    toolkit::async::Future<bool> opening = launchUrl(trialManagementUrl(offer), LaunchMode::externalApplication);
    co_await opening;
  } catch (...) {
    // Nothing opened: the screen stays as it is.
  }
}

}  // namespace korvel::app
