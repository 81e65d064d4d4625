#pragma once

// The promo calls besides the quote: the offers the backend suggests for a cart, the plans
// a code applies to, and a code's offer for a store product.
//
//   std::vector<json::Json> offers = co_await promoOffers({.scope = scope, .pricingId = "m12"});
//   DataOrFailure<std::vector<json::Json>> plans = co_await promoPlans({.code = "SPRING20", ...});
//   DataOrFailure<json::Json> offer = co_await storePromo({.code = "SPRING20", ...});
//
// An offer is the backend's object as sent ("code", optional "name" and "percent" are read
// by promo_term_rule.h); plans and store offers are passed on unread.

#include <optional>
#include <string>
#include <vector>

#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct PromoOffersArgs {
  AccountRequestScope scope;
  // Empty counts as wanted.
  CurrencyTest isWanted;
  std::optional<std::string> paymentMethod;
  std::string pricingId;
  int quantity = 1;
  bool subscribe = false;
};

// POST "/promocodes/offers" {"pricing_id", "payment_method", "subscribe", "quantity"} as the
// account's request. Never fails: every error (and a "data" that is not a list of objects)
// answers an empty list; nothing is sent for a scope or caller no longer current.
toolkit::async::Task<std::vector<json::Json>> promoOffers(PromoOffersArgs args);

struct PromoPlansArgs {
  std::string code;
  std::string platform;
  // A decimal integer; sent as a number.
  std::string pricingId;
};

// POST "/promocodes/plans" {"code", "pricing_id", "platform", "method": ""} with the bearer
// token. An HTTP refusal: promoFailure of its body; anything else (a pricing id that is not
// an integer, an answer of another shape): the translated "promo_unavailable". No code.
toolkit::async::Task<DataOrFailure<std::vector<json::Json>>> promoPlans(PromoPlansArgs args);

struct StorePromoArgs {
  std::string code;
  std::string environment;
  std::string platform;
  // A decimal integer; sent as a number.
  std::string pricingId;
  std::string productId;
  std::optional<std::string> promoMode;
};

// POST "/promocodes/store-offer" {"code", "product_id", "pricing_id", "platform",
// "environment", "promo_mode" when given} with the bearer token; a 401 refreshes the token
// once and asks again, and the repeat's answer counts. An HTTP refusal:
// promoFailure of its body with its "error_code" as code; anything else: the translated
// "promo_unavailable".
toolkit::async::Task<DataOrFailure<json::Json>> storePromo(StorePromoArgs args);

}  // namespace korvel::app
