// The two gift calls that speak in the catalogue's terms: the catalogue itself and the promo
// quote of a gift cart (declared with the other gift calls in api/gift_api.h).

#include <string>
#include <utility>

#include "app/features/gifts/api/gift_api.h"
#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/services/api/my_api.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "app/services/checkout/refusals/promo_failure.h"
#include "app/services/gifts/gift_request.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

// The reader is handed over as a function pointer, so _fetch itself turns the reply into a
// GiftCatalog and nothing is awaited here.
GiftApi::Call<GiftCatalog> GiftApi::catalog() {
  return _fetch<GiftCatalog>("GET", kGiftCatalogPath, {.auth = false}, &GiftCatalog::fromJson);
}

// The arguments come by value because the coroutine reads promoCartKey again after its co_await,
// when a caller's object might be gone.
GiftApi::Call<PromoQuote> GiftApi::quotePromo(GiftPromoQuoteArgs args) {
  json::Json body = json::Json::object();
  body["term_months"] = args.termMonths;
  // An id of 0 or below means no id and the key is left out; 12 goes out as the text "12".
  if (args.pricingId > 0) body["pricing_id"] = std::to_string(args.pricingId);
  body["payment_method"] = args.paymentMethod;
  if (args.billing == GiftBilling::subscription) body["billing"] = "subscription";
  // Trimming comes before upper-casing, so " save10 " is sent as "SAVE10".
  body["promo_code"] = text::asciiUpper(text::trimUnicodeSpace(args.promoCode));
  Call<json::Json> sending = _call("POST", "/gifts/quote", {.body = std::move(body), .isCurrent = args.isCurrent});
  DataOrFailure<json::Json> sent = co_await sending;
  if (!sent.isSuccess()) {
    // A refusal of the code itself becomes an expected failure with translated text; other
    // failures pass on as they came.
    if (sent.code() && isPromoFailureCode(*sent.code())) {
      co_return DataOrFailure<PromoQuote>::expected(MyAPI::tr(*sent.code()), sent.code(), sent.details());
    }
    co_return sent.failureAs<PromoQuote>();
  }
  // Only the reading is guarded here: a reply that PromoQuote cannot read ends as
  // "promo_unavailable" instead of an exception.
  try {
    co_return DataOrFailure<PromoQuote>::data(
        PromoQuote::fromJson(sent.data().value_or(json::Json::object()), args.promoCartKey));
  } catch (const std::exception&) {
    co_return DataOrFailure<PromoQuote>::expected(MyAPI::tr("promo_unavailable"), "promo_unavailable");
  }
}

}  // namespace korvel::app
