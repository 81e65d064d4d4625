#pragma once

// Corrections of the page's payment choices: a checkout country that takes crypto payments only
// withdraws any trial and falls back to the crypto gateway; a degraded default method is moved
// to the first healthy one; the first build on the web route picks the country's first method.
// Each changes the fields in place; the caller redraws.
//
//   if (isCryptoOnlyCheckoutCountry(page._checkoutCountry)) withdrawTrialForCrypto(page);

#include "app/pages/subscription/state/subscription_page_state.h"

namespace korvel::app {

// Only for a crypto-only checkout country. With a trial in play: the caller's trial and the
// inline trial are withdrawn, the crypto-only note shows, trial and recurring off, the user's
// method kept while still offered (else "cryptomus"), the web message cleared. Without one and
// the web mode not yet fixed: trial and recurring off, the method rule as above.
void withdrawTrialForCrypto(SubscriptionPageState& page);

// Unless the user chose the method or a checkout is running: a degraded `_webMethod` becomes
// the first of the page's web methods.
void avoidDegradedDefault(SubscriptionPageState& page);

// Once per page, on the web route, while the user chose no method, nothing runs and the page
// does not pay a pending invoice: `_webMethod` becomes the first of the page's web methods,
// then the RU fast-payment default and avoidDegradedDefault apply. The in-app checkout view
// calls it on every build.
void initializeOrdinaryGatewayMethod(SubscriptionPageState& page);

}  // namespace korvel::app
