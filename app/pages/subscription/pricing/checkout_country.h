#pragma once

// The subscription page's checkout country: read from the account info requested for
// checkout (`_trialAccount`), bounded to 6 s, with the sticky gateway session standing in for
// an account that the server does not let pay by gateway while the tunnel is up. One request
// per (account request, generation) is remembered; replacing either makes its answer stale.
// On return to the foreground the account info is requested again and the country follows,
// without changing a method the user picked.
//
//   startCheckoutCountryLoad(page);                      // initState
//   refreshCheckoutContextOnResume(page);                // didChangeAppLifecycleState(resumed)
//   std::string country = effectiveCheckoutCountry(page);   // "RU", "DE", ... or as stored

#include <memory>
#include <optional>
#include <string>

#include "app/models/account_info.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

using CheckoutAccountRequest = toolkit::async::Future<DataOrFailure<AccountInfo>>;

// `_checkoutCountry` trimmed and upper-cased when it is "RU" or a known foreign code; else the
// checkout reply's home country (trimmed, upper case) when that is; else `_checkoutCountry`
// trimmed and upper-cased.
std::string effectiveCheckoutCountry(const SubscriptionPageState& page);
// The checkout country allows crypto payment only ("IR").
bool cryptoOnly(const SubscriptionPageState& page);

// The remembered answer for (request, generation), or a new load of it; completes with none
// at once when the checkout context is not current. The answer: whether gateway checkout is
// allowed (by the server or a confirmed sticky session); none when the context went stale.
toolkit::async::Future<std::optional<bool>> checkoutCountryFor(std::shared_ptr<SubscriptionPageState> page,
                                                               CheckoutAccountRequest request, int generation);

// Awaits checkoutCountryFor for the current account request and generation, then withdraws a
// trial for a crypto-only country while the context holds and the page is on the web route.
toolkit::async::Task<void> applyCheckoutCountry(std::shared_ptr<SubscriptionPageState> page);

// initState's load: starts applyCheckoutCountry (it answers nothing; the page rebuilds).
void startCheckoutCountryLoad(SubscriptionPageState& page);

// The refresh on resume (only while the page is current and no attempt or store purchase is
// busy): a new checkout account request, the generation one higher, the country reloaded.
toolkit::async::Task<void> refreshCheckoutContext(std::shared_ptr<SubscriptionPageState> page);
// What didChangeAppLifecycleState calls on resume: starts refreshCheckoutContext.
void refreshCheckoutContextOnResume(SubscriptionPageState& page);

}  // namespace korvel::app
