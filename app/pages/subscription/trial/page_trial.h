#pragma once

// The gateway trial on the subscription page: the inline trial card's offer, accepting it into
// the form and leaving it again, paying without it, and the promo-or-trial choice. A trial
// order is an ordinary web checkout started while the trial is selected on an auto-renewing
// form; it never carries a promo.
//
//   if (inlineTrialCardVisible(page)) ... acceptInlineTrial(page);
//   payNowWithoutTrial(page, "purchase_footer");
//   choosePromoOrTrial(page, /*trial=*/false);
//
// Every action does nothing while a web checkout or a store purchase runs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/vpn_package_model.h"
#include "app/services/checkout/trial_offer.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

// The trial methods of an auto-renewing form, in order; the first is the fallback.
const std::vector<std::string>& trialWebMethods();

// ---- getters
// The opener's preferTrial, else the test drive's preference, else false.
bool preferTrial(const SubscriptionPageState& page);
// The entry allows the inline trial: no trialOffer, autoPurchaseProductId or
// initialUpgradeFromQuantity, and at most one location (exactly two on a test-drive checkout).
bool inlineTrialAllowedByEntry(const SubscriptionPageState& page);
// The offer of the card: the loaded inline offer (its shared variant on the shared tariff).
std::optional<TrialOffer> cardTrialOffer(const SubscriptionPageState& page);
// The accepted trial, else the card offer.
std::optional<TrialOffer> formTrialOffer(const SubscriptionPageState& page);
bool formTrialOn(const SubscriptionPageState& page);
int formTrialQuantity(const SubscriptionPageState& page);
bool inlineTrialCardVisible(const SubscriptionPageState& page);
bool inlineTrialOverLimit(const SubscriptionPageState& page);
bool promoTrialChoiceVisible(const SubscriptionPageState& page);
std::vector<json::Json> promoChoiceSuggestions(const SubscriptionPageState& page);
bool promoChoiceShowsChips(const SubscriptionPageState& page);
bool trialInPlay(const SubscriptionPageState& page);
bool trialEligible(const SubscriptionPageState& page);
bool storeTrialInPlay(const SubscriptionPageState& page);
// Always false: the page's trials are gateway trials.
bool storeTrialAvailable(const SubscriptionPageState& page);
std::string effectiveGatewayTrialCountry(const SubscriptionPageState& page);
// Whether a trial decides the page's default term (which is then one month).
bool hasTrialInPlayForDefaultTerm(const SubscriptionPageState& page);

// ---- actions (each inside one state change)
void acceptInlineTrial(SubscriptionPageState& page);
// "trial_welcome_later": compact card, the welcome deferred for this account revision.
void deferInlineTrialCard(SubscriptionPageState& page);
void expandInlineTrialCard(SubscriptionPageState& page);
void leaveInlineTrial(SubscriptionPageState& page, bool dismiss = true);
void payNowWithoutTrial(SubscriptionPageState& page, const std::string& placement, bool automatic = false,
                        bool keepCart = false);
// true: the trial side; false: the discount side (only with a quoted promo).
void choosePromoOrTrial(SubscriptionPageState& page, bool trial, bool automatic = false);
// The promo code was emptied or dropped: with the discount chosen and the trial off, the
// page forgets the trial.
void forgetTrialAfterPromoRemoved(SubscriptionPageState& page);
// The backend refused the trial: no trial form, card or screen on this page from now on.
void withdrawRefusedTrial(SubscriptionPageState& page);

// ---- waits
// Loads the inline trial offer (initState calls it) for the quote term.
toolkit::async::Task<void> loadInlineTrialOffer(std::shared_ptr<SubscriptionPageState> page);
// Quotes the accepted offer for another term (6 s at most); a late or failed answer keeps it.
toolkit::async::Task<void> requoteAcceptedTrial(std::shared_ptr<SubscriptionPageState> page, TrialOffer offer,
                                                int termMonths);
// Selects the plan as a trial order and starts the web checkout.
toolkit::async::Task<void> startGatewayTrial(std::shared_ptr<SubscriptionPageState> page, Pricing plan);

}  // namespace korvel::app
