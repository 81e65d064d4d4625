#pragma once

// One store purchase for one account, from the check of the request against the loaded
// catalogue to the store's answer on the purchase stream. The outcome goes to the caller's
// callbacks only while the checkout's owner is current; the final onError / onResult is told
// at most once. A purchase the checkout cannot settle itself (another checkout may own it, a
// store trial, a restored purchase) goes to the delivery recovery. With no backend to verify
// a receipt, a purchase the store reports as bought ends with "server_verification_failed".
//
//   co_await runStoreCheckout(request, callbacks);

#include "app/services/store/purchases/my_purch.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// How long a launched checkout waits for the store's answer.
inline constexpr time::Duration kStorePurchaseTimeout = std::chrono::seconds(300);

// `giftForm`: the purchase is one of the gift forms' (MyPurch::buyGift*), which alone may sell
// a gift product; any other request for a gift ends with "store_offer_changed".
toolkit::async::Task<> runStoreCheckout(StoreBuyRequest request, StoreBuyCallbacks callbacks, bool giftForm = false);

// Tests: drops the checkouts still waiting (a new process).
void forgetStoreCheckouts();

// What the store is asked to sell: one unit, unless the App Store sells several at once.
StorePurchaseParam purchaseParamFor(const std::string& appUserName, const StoreProductDetails& details, int quantity);

}  // namespace korvel::app
