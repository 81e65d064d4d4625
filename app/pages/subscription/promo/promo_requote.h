#pragma once

// The page's promo quotes: every request is owned by the page (a newer request, a change of
// account or cart makes older ones stale), the re-quote right before an order, the promo
// field's apply report, and the way out of a refused code.
//
//   if (!co_await requotePromoForCart(page)) co_return;   // before creating the order
//   onPromoApplied(*page, event);                          // the promo field's report

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/widgets/checkout/promo/promo_code_field.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

class SubscriptionPageState;

// Asks for a quote; the test answers whether the answer is still wanted.
using PromoQuoteRequest = std::function<toolkit::async::Future<DataOrFailure<PromoQuote>>(CurrencyTest isCurrent)>;

// Runs `request` as the page's newest promo request; "account_superseded" at once when the page
// is no longer current.
toolkit::async::Task<DataOrFailure<PromoQuote>> ownedPromoRequest(std::shared_ptr<SubscriptionPageState> page,
                                                                  PromoQuoteRequest request);

// Quotes the cart's code for the cart as it is now (quotePromo with the page's plan, method,
// mode, quantity and location); what the promo field asks through its quote callback.
toolkit::async::Task<DataOrFailure<PromoQuote>> quotePageCart(std::shared_ptr<SubscriptionPageState> page,
                                                              std::string code);

// Quotes the code again right before an order; true when the checkout may go on. `force`
// quotes even over a quote that still holds.
toolkit::async::Task<bool> requotePromoForCart(std::shared_ptr<SubscriptionPageState> page, bool force = false);

// The promo field's report after an apply attempt.
void onPromoApplied(SubscriptionPageState& page, const PromoApplyEvent& event);

// Chooses the promo over the trial by itself once per quoted code, when the choice shows.
void autoChooseDiscount(SubscriptionPageState& page);

// Pays without the code: forgets it for good on this page and starts the web checkout again.
toolkit::async::Task<void> payWithoutPromo(std::shared_ptr<SubscriptionPageState> page);

// The binding rescue card's promo button: puts the server's code into the cart and applies it
// through the promo field.
void rescueWithServerPromo(SubscriptionPageState& page, const std::string& code);

// Opens the pending order a refusal points to; the text to show when that fails, else none.
toolkit::async::Task<std::optional<std::string>> openPromoPendingOrder(std::shared_ptr<SubscriptionPageState> page,
                                                                       PromoBlock block);

}  // namespace korvel::app
