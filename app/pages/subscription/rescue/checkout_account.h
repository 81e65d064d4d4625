#pragma once

// Where the subscription page's checkout gets its account info: from the backend (account
// info for a checkout) for a signed-in account, or built here for a guest of the free test
// drive who buys before an account exists. The page follows the newest request (the tracked
// source) and remembers the newest one that answered with data (the last good source); the two
// differing means the checkout context changed.
//
//   auto info = co_await trialAccount(page);              // creates the first request
//   newCheckoutAccountSource(page, /*resume=*/true);       // back in the foreground
//   if (!checkoutContextCurrent(page, info, generation)) co_return;

#include "app/models/account_info.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

using AccountInfoFuture = toolkit::async::Future<DataOrFailure<AccountInfo>>;

// The checkout's account info: `_trialAccount`, created by the first read.
AccountInfoFuture trialAccount(SubscriptionPageState& page);

// A new account-info request for the checkout, kept in `_trialAccount`. With `resume` and a
// tracked request that already answered with data, the new request does not become the
// tracked one and the account-source stamp stays (the context is unchanged).
AccountInfoFuture newCheckoutAccountSource(SubscriptionPageState& page, bool resume = false);

// Returns `source` after arranging that an answer with data makes it the last good source.
AccountInfoFuture trackAccountInfo(SubscriptionPageState& page, AccountInfoFuture source);

// The page was opened for a guest of the free test drive's checkout (no account yet). No opener
// passes a test-drive context yet, so this answers false until the keep-and-buy flow exists.
bool isGuestNopay(const SubscriptionPageState& page);
// The account info a guest's checkout runs on (country, route and currency of the test drive).
AccountInfo guestNopayAccountInfo(const SubscriptionPageState& page);

// The attempt made with `info` and `generation` still has the page's checkout context: the page
// is current, the account revision is the page's, the tracked source is `info` and the
// checkout-context generation is unchanged.
bool checkoutContextCurrent(const SubscriptionPageState& page, const AccountInfoFuture& info, int generation);

}  // namespace korvel::app
