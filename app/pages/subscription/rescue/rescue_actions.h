#pragma once

// What the rescue cards do: pay the cart once, with SberPay or with a Mir card, finish on the
// website, switch an unpaid crypto order to another method (continuing the held order where it
// can), and leave a paired test-drive checkout for a single or shared exit.
//
//   co_await rescueWithSbpOneTime(page);
//   co_await continueHeldOrder(page, order, "stripe_card");

#include <memory>
#include <optional>
#include <string>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/checkout/pending_order.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

void rescueOnSite(SubscriptionPageState& page);
toolkit::async::Task<void> rescueWithSberPay(std::shared_ptr<SubscriptionPageState> page);
toolkit::async::Task<void> rescueWithMirCard(std::shared_ptr<SubscriptionPageState> page);
toolkit::async::Task<void> rescueWithSbpOneTime(std::shared_ptr<SubscriptionPageState> page);
// The pay-once method: the last order's when the app offers it, else "payssion_sbp_ru" when
// offered, else the first offered; none when the app offers none.
std::optional<std::string> sbpOnceTargetMethod(const SubscriptionPageState& page);
// The binding rescue card offers the pay-once button (recurring cart or order, not a
// crypto-only country, some method offered).
bool recurringRescueOffered(const SubscriptionPageState& page);

// The crypto prompt's choices among the page's web methods.
std::optional<std::string> preferredCryptomusFallbackSbpMethod(const SubscriptionPageState& page);
std::optional<std::string> preferredCryptomusFallbackCardMethod(const SubscriptionPageState& page);
toolkit::async::Task<void> switchFromCryptomusTo(std::shared_ptr<SubscriptionPageState> page, std::string method);
// Continues a held order with `method`: a subscription starts a new checkout, a one-time order
// pays the same invoice with the new method. The held-checkout recovery view calls it with
// `_heldMethod`.
toolkit::async::Task<void> continueHeldOrder(std::shared_ptr<SubscriptionPageState> page, PendingOrder order,
                                             std::string method);

// The downsell card's actions: set the test-drive context's action and close the page.
void switchToNopaySinglePersonalExit(SubscriptionPageState& page);
void switchToNopaySharedExit(SubscriptionPageState& page);

// A Russian checkout: the effective checkout country "RU", or no known foreign country and the
// UI language "ru".
bool isRussianCheckout(const SubscriptionPageState& page);

}  // namespace korvel::app
