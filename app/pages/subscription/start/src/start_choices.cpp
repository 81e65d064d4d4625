/*
 * Turns the opener's parameters into the page's first tariff, payment mode, method, trial and
 * quantities. It is one synchronous pass over the fields of SubscriptionPageState, run by
 * initState before the page's loads begin. The trial offer, the pending payment and the test-drive
 * checkout are applied in that order, and a later one overwrites what an earlier one set.
 * Quantities come last because their limits depend on the tariff and mode settled before them.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/web_methods.h"
#include "app/pages/subscription/rescue/crypto_trial.h"
#include "app/pages/subscription/slots/quantity_rules.h"
#include "app/pages/subscription/start/page_start.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/pages/subscription/trial/page_trial.h"
#include "app/services/checkout/trial_offer.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Caps the store and web quantities worked out here; the quantity an upgrade starts from is stored
// as given.
constexpr int kMaxQuantity = 20;

// The first method the page offers now (the mode's table for the checkout country).
void takeFirstWebMethod(SubscriptionPageState& page) {
  // The list depends on the payment mode, so callers set _webRecurring first. An empty list leaves
  // the current method in place.
  const std::vector<CheckoutMethod> methods = webMethods(page);
  if (!methods.empty()) page._webMethod = methods.front().id;
}

// The entry fixed the payment mode: later defaults leave it alone.
void fixMode(SubscriptionPageState& page) {
  page._webModeChosen = true;
  page._webModeTouched = true;
}

void applyTrialOffer(SubscriptionPageState& page, const TrialOffer& offer) {
  page._webRecurring = true;
  page._trialSelected = true;
  takeFirstWebMethod(page);
  if (offer.cryptoOnly()) {
    // Trimmed and upper-cased because the page compares the country with codes such as "RU"; " ru
    // " would not match otherwise.
    page._checkoutCountry = text::asciiUpper(text::trim(offer.checkoutCountry));
    withdrawTrialForCrypto(page);
  }
}

void applyPendingPayment(SubscriptionPageState& page, const PendingPayment& payment) {
  page._storeSubscription = payment.subscription;
  page._webRecurring = payment.subscription;
  fixMode(page);
  if (payment.shared()) {
    page._sharedTier = true;
  } else if (payment.subscription) {
    // Reached for a personal subscription; a shared or one-time payment keeps the method the page
    // already had.
    takeFirstWebMethod(page);
  }
}

// The test drive's checkout: a one-time choice fixes the mode; otherwise a subscription, with
// the trial preselected where it is preferred or the account may take it.
void applyNopayCheckout(SubscriptionPageState& page, const NopayCheckoutContext& context) {
  if (context.oneTime) {
    page._storeSubscription = false;
    page._webRecurring = false;
    page._trialSelected = false;
    fixMode(page);
    return;
  }
  page._storeSubscription = true;
  page._webRecurring = true;
  // Either reason is enough to preselect the trial, but a store trial or a crypto-only page rules
  // it out. This replaces a selection made by applyTrialOffer.
  page._trialSelected = (preferTrial(page) || trialEligible(page)) && !storeTrialAvailable(page) && !cryptoOnly(page);
  if (page._checkoutCountry == "RU") {
    page._webMethod = "payssion_sbp_ru";
  } else {
    takeFirstWebMethod(page);
  }
  // Unlike fixMode, this leaves _webModeTouched as it was.
  page._webModeChosen = true;
}

void applyQuantities(SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  page._upgradeFromQuantity = props.initialUpgradeFromQuantity;
  page._initialUpgradeFromQuantity = props.initialUpgradeFromQuantity;
  const int locations = static_cast<int>(props.locations.size());
  // With 3 locations and a quantity of 2, n is 3 and c is raised to 3. With 25 locations both are
  // 20, and with neither parameter both are 1.
  const int n = std::clamp(locations, 1, kMaxQuantity);
  const int c = std::clamp(props.quantity.value_or(n), n, kMaxQuantity);
  if (!props.initialUpgradeFromQuantity) {
    if (props.quantity || n > 1) page._storeQuantity = c;
  } else {
    // For an upgrade the store quantity is the new total: from 2 with c = 3 gives 5, and from 19
    // with c = 3 gives 22, cut to 20.
    page._storeQuantity = std::clamp(c + *props.initialUpgradeFromQuantity, 1, kMaxQuantity);
  }
  if (locations > 1) page._webQuantity = n;
  if (props.pendingPayment && props.pendingPayment->subscription && props.quantity) {
    // Replaces the location count set just above. The inner max keeps the upper bound at 1 or
    // more, since std::clamp is undefined when its bounds cross.
    page._webQuantity = page._sharedTier ? std::clamp(c, 1, std::max(1, sharedWebMaxQuantity(page))) : c;
  }
  if (props.initialUpgradeFromQuantity) {
    // Raises the quantity to the upgrade's minimum: 1 with a minimum of 4 becomes 4. The inner min
    // stops a minimum above 20 from crossing the upper bound.
    page._webQuantity = std::clamp(page._webQuantity, std::min(webMinimumQuantity(page), kMaxQuantity), kMaxQuantity);
  }
}

}  // namespace

void applyStartChoices(SubscriptionPageState& page) {
  const SubscriptionPageProps& props = page.props();
  page._homeDirect = props.initialHomeDirect;
  page._useReferralBalance = props.useReferralBalance;
  page._freeChoiceOffered = props.offerFreeChoice;
  page._freeCapabilities.reset();
  page._freeTariff = props.initialFreeTab;
  // Nothing else decides the store's mode on an ordinary entry: a subscription.
  page._storeSubscription = true;
  if (props.trialOffer) applyTrialOffer(page, *props.trialOffer);
  if (props.pendingPayment) applyPendingPayment(page, *props.pendingPayment);
  if (props.nopayCheckout) applyNopayCheckout(page, *props.nopayCheckout);
  // Comes after the three entries because each can turn _webRecurring on. A pending shared
  // subscription, for example, sets both flags and falls back to one-time here when the shared
  // tariff has no auto-renewal.
  if (page._sharedTier && !sharedAutoRenew(page)) page._webRecurring = false;
  page._storeError.reset();
  applyQuantities(page);
}

}  // namespace korvel::app
