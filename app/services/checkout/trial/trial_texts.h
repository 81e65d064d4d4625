#pragma once

// The texts and the link every trial screen shares.
//
//   trialPeriodLabel(texts, "P3M")          // "store_period_3_months"; an unknown period unchanged
//   trialRenewalText(texts, offer)          // "store_trial_then" with {price} and {period}
//   trialCancelText(texts, offer)           // "trial_welcome_cancel_gateway" with {date} (the first
//                                           // charge); without an offer "trial_welcome_cancel_apple"
//   trialTermsThenText(texts, offer)        // "trial_terms_then_gateway" with {price}, {period}, {date}
//   manageTrialSubscription(offer).ignore();
//
// manageTrialSubscription opens where the trial is managed, outside the app: with an offer the
// web account page of active services ("/account-page/active-services" behind the web site's
// prefix of the app's language, on the current web origin); without one the store's own
// subscription page (kAppleSubscriptionsUrl). It goes through the outbound-link opener in
// external-application mode and ignores whether anything opened.

#include <optional>
#include <string>
#include <string_view>

#include "app/services/checkout/entry/store_page_link.h"
#include "app/services/checkout/trial_offer.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

std::string trialPeriodLabel(const toolkit::l10n::Localizations& texts, std::string_view period);
std::string trialRenewalText(const toolkit::l10n::Localizations& texts, const TrialOffer& offer);
std::string trialCancelText(const toolkit::l10n::Localizations& texts, const std::optional<TrialOffer>& offer);
std::string trialTermsThenText(const toolkit::l10n::Localizations& texts, const TrialOffer& offer);

// The address manageTrialSubscription opens.
std::string trialManagementUrl(const std::optional<TrialOffer>& offer);
toolkit::async::Task<void> manageTrialSubscription(std::optional<TrialOffer> offer);

}  // namespace korvel::app
