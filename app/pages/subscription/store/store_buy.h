#pragma once

// One store purchase attempt of the page: the checks of the purchase mode, quantity, places
// and shared-seat rules, the backend order with the store's fields, then MyPurch::buy. Its
// callbacks end the attempt (the success page, a message on the page, or the refusal handling).
// Store subscriptions are not sold here: an attempt in subscription mode waits for the
// subscription check and stops with "checkout_subscription_check_pending".
//
//   co_await buyFromStore(page, callerCurrent, clientId, owner, pricingId, productId, offer);

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/store/offer/store_offer.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// The subscription check waits this often, this long, while the attempt stays current.
inline constexpr int kSubscriptionCheckRounds = 50;
inline constexpr std::chrono::milliseconds kSubscriptionCheckPause{100};

// Starts the attempt (unless one runs, the checkout is held, or the caller or the owner token
// is no longer current) and completes when it has handed over to the store or ended.
toolkit::async::Task<void> buyFromStore(std::shared_ptr<SubscriptionPageState> page, CurrencyTest callerCurrent,
                                        std::string clientId, RequestToken paymentOwner, std::string pricingId,
                                        std::string productId, std::optional<StoreOffer> offer);

// Waits while `isCurrent` holds, at most kSubscriptionCheckRounds pauses; answers false.
toolkit::async::Task<bool> awaitSubscriptionCheck(CurrencyTest isCurrent);

}  // namespace korvel::app
