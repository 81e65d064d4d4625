/*
 * Adjusts the page's payment method, trial and recurring fields to what the checkout country and
 * gateway health allow. A method the user picked outranks the defaults, except that a crypto-only
 * country keeps it only while it is still offered.
 */
#include "app/pages/subscription/rescue/crypto_trial.h"

#include <algorithm>

#include "app/pages/subscription/pricing/checkout_country.h"
#include "app/pages/subscription/pricing/trial_in_play.h"
#include "app/pages/subscription/pricing/web_methods.h"

namespace korvel::app {

namespace {

constexpr const char* kCryptoMethod = "cryptomus";

bool offered(const std::vector<CheckoutMethod>& methods, const std::string& id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CheckoutMethod& m) { return m.id == id; });
}

// The user's pick stays while the page still offers it; anything else becomes the crypto
// gateway, the one way such a country can pay.
void keepPickElseCrypto(SubscriptionPageState& page) {
  if (page._webMethodTouched && offered(webMethods(page), page._webMethod)) return;
  page._webMethod = kCryptoMethod;
}

}  // namespace

void withdrawTrialForCrypto(SubscriptionPageState& page) {
  if (!cryptoOnly(page)) return;
  if (!trialOffer(page)) {
    // A mode already fixed keeps everything as it is, the method included.
    if (page._webModeChosen) return;
    page._trialSelected = false;
    page._webRecurring = false;
    keepPickElseCrypto(page);
    return;
  }
  // With a trial in play the chosen mode is not consulted: the trial goes in any case.
  page._widgetTrialWithdrawn = true;
  page._acceptedTrial.reset();
  page._trialRestore.reset();
  page._cryptoTrialWithdrawn = true;
  page._trialSelected = false;
  page._webRecurring = false;
  keepPickElseCrypto(page);
  page._webMessage.reset();
}

void avoidDegradedDefault(SubscriptionPageState& page) {
  if (page._webMethodTouched || page._webBusy) return;
  // Only a degraded method is replaced, and an empty method list leaves it standing.
  if (!degradedWebMethods(page).contains(page._webMethod)) return;
  const std::vector<CheckoutMethod> methods = webMethods(page);
  if (!methods.empty()) page._webMethod = methods.front().id;
}

void initializeOrdinaryGatewayMethod(SubscriptionPageState& page) {
  if (page._gatewayMethodInitialized || page._webRoute != true || page._webMethodTouched || page._webBusy ||
      page.props().pendingPayment) {
    return;
  }
  // Set only after the guards pass, so a build that comes too early does not use up the single
  // run.
  page._gatewayMethodInitialized = true;
  const std::vector<CheckoutMethod> methods = webMethods(page);
  if (!methods.empty()) page._webMethod = methods.front().id;
  syncRuSbpV1DefaultMode(page);
  avoidDegradedDefault(page);
}

}  // namespace korvel::app
