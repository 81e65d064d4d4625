#pragma once

// quotePromo: what a promo code does to the caller's cart, POST "<base>/orders/quote" as the
// account's request (one token refresh and one repeat after a 401).
//
//   DataOrFailure<PromoQuote> quoted = co_await quotePromo({
//       .scope = scope, .cartKey = cart, .code = "SPRING20", .isWanted = alive,
//       .paymentMethod = "stripe_card", .pricingId = price.id});
//   if (quoted.isSuccess() && quoted.data()->cartKey() == cart) ... quoted.data()->total() ...
//   if (auto* block = std::any_cast<PromoBlock>(&quoted.details())) ... block->canOpenOrder() ...

#include <cstdint>
#include <optional>
#include <string>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct QuotePromoArgs {
  AccountRequestScope scope;
  std::string cartKey;
  std::string code;
  // Empty counts as wanted.
  CurrencyTest isWanted;
  std::optional<std::string> paymentMethod;
  std::string pricingId;
  bool subscribe = false;
  int quantity = 1;
  std::optional<std::string> groupId;
  std::optional<std::string> cityId;
  std::optional<std::string> vpnTier;
  std::optional<std::string> promoMode;
  std::optional<std::int64_t> promoServiceId;
};

// The body, keys in this order, each only under its condition: "promo_code",
// "purchase_intent" "paid", "vpn_tier" "shared" (only for the shared tier), "subscribe",
// "quantity", "promo_mode", "promo_service_id", "pricing_id", "payment_method" (null when
// none), "group_id" and "city_id" (when not empty).
json::Json quotePromoBody(const QuotePromoArgs& args);

// Never throws. Failures: superseded: "account_superseded" (untranslated, that code); a
// refusal: promoFailure(body) with promoFailureCode(body) and a PromoBlock as details when
// the body holds one; anything else: the translated "promo_unavailable" with that code.
toolkit::async::Task<DataOrFailure<PromoQuote>> quotePromo(QuotePromoArgs args);

}  // namespace korvel::app
