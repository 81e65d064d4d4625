#pragma once

// The web checkout attempt: the road from the pay button to the payment gateway. One attempt
// checks that the page may still act, re-reads the checkout account and its country, checks
// the choice (plan, method, promo code, one-time locations) and then pays the page's unpaid
// invoice again or creates a new order (order_call.h); a payment URL goes on to the payment
// page (payment_return.h). Every attempt ends in one visible state: the payment page, the
// success overlay, a held checkout, the gateway-unavailable sheet, a message on the page, or
// nothing when the page went away or a newer attempt took over.
//
//   co_await startWebCheckout(page.self());   // the pay button, rescue actions, held order
//
// Each attempt takes a new `_purchaseToken`; its still-current test is the page's
// `_consumerCurrent()` and that token, and from the checkout-country check on also the
// checkout context. The attempt reports its course as diagnostic events "checkout_attempt_*"
// inside one diagnostic attempt.

#include <memory>
#include <optional>

#include "app/models/account_info.h"
#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The message of an order that had to go out without the cart's promo code because an unpaid
// older order holds the code: the payment page does not open, and the page offers to pay
// without the code.
inline constexpr const char* kPromoDroppedMessageKey = "checkout_promo_dropped_unpaid_order";

// The pay action of the web route; acts only while the page is current, not busy and not
// held. Completes when the attempt ends.
toolkit::async::Task<void> startWebCheckout(std::shared_ptr<SubscriptionPageState> page);

// The body of one attempt (only startWebCheckout calls it).
toolkit::async::Task<void> performWebCheckout(std::shared_ptr<SubscriptionPageState> page, int revision,
                                              CurrencyTest isCurrent, RequestToken token);

// Between the attempt's steps: true while `isCurrent` holds. Otherwise false, and when the page
// is mounted and its account scope's revision is no longer the current one, busy ends and
// "promo_account_changed" is shown stamped with `revision`.
bool guardWebCheckout(SubscriptionPageState& page, const CurrencyTest& isCurrent, int revision);

// Commits a changed direct-from-home choice through the opener's callback before an order;
// true when nothing was changed or the callback agreed.
toolkit::async::Task<bool> commitPurchaseDirect(std::shared_ptr<SubscriptionPageState> page);

// Signs a guest of a test-drive checkout in and answers the checkout account. The test-drive
// context carries no sign-in step yet, so this answers none.
toolkit::async::Task<std::optional<AccountInfo>> ensureNopaySignedIn(std::shared_ptr<SubscriptionPageState> page);

// Replaces the test drive's placeholder prices ("nopay_synth_" pricing ids) before an order.
// The test-drive context carries no price refresh yet: nothing to do.
toolkit::async::Task<void> refreshSyntheticNopayPricingIfNeeded(std::shared_ptr<SubscriptionPageState> page);

// Whether the attempt must first replace the test drive's placeholder prices.
bool needsSyntheticPricingRefresh(const SubscriptionPageState& page);

}  // namespace korvel::app
