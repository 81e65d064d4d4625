#pragma once

// GiftApi: one static call for each of the backend's gift endpoints. Each builds its path and
// body, sends one gift request (services/gifts/gift_request.h) and reads the reply's data
// object into its record. Every call completes with a DataOrFailure and never throws:
// failures keep the server's message, code and details; a reply that cannot be read into
// its record fails with "gift_bad_response" and the reader's text; an account call whose
// account changed on the way fails with "account_superseded".
//
//   DataOrFailure<GiftCard> card = co_await GiftApi::card(code);            // public
//   DataOrFailure<GiftRedeemed> done = co_await GiftApi::redeem({.code = code, .groupId = "de"});
//   DataOrFailure<std::vector<Gift>> mine = co_await GiftApi::list();
//
// Ids go into paths in decimal; a code is appended as it is given (callers pass a
// normalised code, GiftCode::normalize). The catalogue and the promo quote are defined with
// the catalogue (catalog/gift_catalog_calls.cpp), which this header only names.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/features/gifts/records/gift_models.h"
#include "app/features/gifts/records/gift_google_intent.h"
#include "app/features/gifts/records/gift_store_intent.h"
#include "app/features/gifts/store/gift_intent_form.h"
#include "app/services/call_results/account_request_scope.h"
#include "app/services/call_results/data_or_failure.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class GiftBilling;
struct GiftCatalog;
class PromoQuote;

struct GiftRedeemArgs {
  std::string code;
  // The chosen country's id: sent as a number when it reads as a decimal integer.
  std::string groupId;
  // Sent (by the same rule) only when not empty.
  std::optional<std::string> cityId;
  // The account the redemption is for; none: the one signed in when the call starts. A
  // caller that retries passes the scope of its first attempt, so that no retry redeems
  // for an account that signed in meanwhile.
  std::optional<AccountRequestScope> accountScope;
};

struct GiftPromoQuoteArgs {
  GiftBilling billing;
  std::string promoCartKey;
  CurrencyTest isCurrent;
  std::string paymentMethod;
  std::int64_t pricingId = 0;
  std::string promoCode;
  std::int64_t termMonths = 0;
};

struct GiftDeliveryArgs {
  std::int64_t giftId = 0;
  bool copyToMe = false;
  std::string email;
  std::string lang;
  // None: send now.
  std::optional<time::WallTime> sendAt;
};

// An App Store intent: the form, the attempt's idempotency key and, with a store promo offer,
// the promo code and the store's offer id.
struct GiftAppleIntentArgs {
  GiftIntentForm form;
  std::string idempotencyKey;
  GiftBilling billing;
  std::optional<std::string> promoCode;
  std::optional<std::string> storeOfferId;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// A Google Play one-off intent: the form, the attempt's key and the store's region.
struct GiftGoogleIntentArgs {
  GiftIntentForm form;
  std::string idempotencyKey;
  std::string storeRegion;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

// A Google Play subscription intent: the region may be empty (then not sent); with a store
// promo offer, the promo code and the store's offer id (sent only both together).
struct GiftGoogleSubscriptionIntentArgs {
  GiftIntentForm form;
  std::string idempotencyKey;
  std::string storeRegion;
  std::optional<std::string> promoCode;
  std::optional<std::string> storeOfferId;
  std::optional<AccountRequestScope> accountScope;
  CurrencyTest isCurrent;
};

class GiftApi {
 public:
  template <class T>
  using Call = toolkit::async::Task<DataOrFailure<T>>;

  // GET /gifts/catalog, public.
  static Call<GiftCatalog> catalog();
  // GET /gifts/card/<code>, public.
  static Call<GiftCard> card(std::string code);
  // GET /gifts/redeem/<code>: the card as the signed-in account would redeem it.
  static Call<GiftCard> redeemPreview(std::string code);
  // POST /gifts/redeem {"code", "group_id", "city_id"?}.
  static Call<GiftRedeemed> redeem(GiftRedeemArgs args);
  // GET /gifts: the account's gifts, non-objects skipped.
  static Call<std::vector<Gift>> list();
  // GET /gifts/<id>.
  static Call<Gift> get(std::int64_t giftId);
  // POST /gifts with the purchase's body: the unpaid gift and its payment page.
  static Call<GiftCreated> create(json::Json body);
  // POST /gifts/<id>/pay: a new payment page for an unpaid gift.
  static Call<GiftCreated> resumeGateway(std::int64_t giftId);
  // POST /gifts/quote: what a promo code does to the exact cart. A refusal whose code is a
  // promo refusal code gets the code's own text.
  static Call<PromoQuote> quotePromo(GiftPromoQuoteArgs args);
  // POST /gifts/apple/intent: reserves the gift an App Store purchase will pay.
  static Call<GiftAppleIntent> createAppleIntent(GiftAppleIntentArgs args);
  // POST /gifts/googleplay/intent: reserves the gift a Google Play one-off purchase will pay,
  // with the backend's quote of the listing price.
  static Call<GiftGoogleIntent> createGoogleIntent(GiftGoogleIntentArgs args);
  // POST /gifts/googleplay/intent with "billing": "subscription": the gift a Google Play
  // subscription will pay, with its base plan.
  static Call<GiftGoogleSubscriptionIntent> createGoogleSubscriptionIntent(GiftGoogleSubscriptionIntentArgs args);
  // PUT /gifts/<id>/delivery {"email", "send_at", "lang", "copy_to_me"}.
  static Call<Gift> scheduleDelivery(GiftDeliveryArgs args);
  // DELETE /gifts/<id>/delivery.
  static Call<Gift> cancelDelivery(std::int64_t giftId);
  // POST /gifts/<id>/refund-request.
  static Call<Gift> requestRefund(std::int64_t giftId);
  // DELETE /gifts/<id>.
  static Call<Gift> cancel(std::int64_t giftId);
  // POST /gifts/<id>/recurring/cancel.
  static Call<Gift> cancelRecurring(std::int64_t giftId);
  // POST /gifts/<id>/shared {"channel"}: the reply's data as it came.
  static Call<json::Json> markShared(std::int64_t giftId, std::string channel);

  // The request body of a redemption and of a delivery, as sent.
  static json::Json redeemBody(const GiftRedeemArgs& args);
  static json::Json deliveryBody(const GiftDeliveryArgs& args);
  // "billing" (a subscription only), "promo_code" and "store_offer_id" (with a promo code),
  // the term, the key, the card, and "delivery" only with an e-mail address.
  static json::Json appleIntentBody(const GiftAppleIntentArgs& args);
  // "term_months", "store_region" (always), then the key, the card and the delivery.
  static json::Json googleIntentBody(const GiftGoogleIntentArgs& args);
  // "billing": "subscription", "promo_code" and "store_offer_id" (both given), "term_months",
  // "store_region" (not empty), then the key, the card and the delivery.
  static json::Json googleSubscriptionIntentBody(const GiftGoogleSubscriptionIntentArgs& args);

  // The shared steps: one gift request, and its data read into a record.
  struct CallArgs {
    std::optional<AccountRequestScope> accountScope;
    bool auth = true;
    std::optional<json::Json> body;
    CurrencyTest isCurrent;
  };
  static Call<json::Json> _call(std::string method, std::string path, CallArgs args);
  template <class T, class Reader>
  static DataOrFailure<T> _map(const DataOrFailure<json::Json>& sent, Reader&& read) {
    if (!sent.isSuccess()) return sent.template failureAs<T>();
    try {
      return DataOrFailure<T>::data(read(sent.data().value_or(json::Json::object())));
    } catch (const std::exception& e) {
      return DataOrFailure<T>::expected(e.what(), "gift_bad_response");
    }
  }

  // One gift request and its data read into a record: `_call`, then `_map`.
  template <class T, class Reader>
  static Call<T> _fetch(std::string method, std::string path, CallArgs args, Reader read) {
    Call<json::Json> sending = _call(std::move(method), std::move(path), std::move(args));
    DataOrFailure<json::Json> sent = co_await sending;
    co_return _map<T>(sent, read);
  }

  // The gift list reader: "gifts" (absent: none; not a list: throws), objects only.
  static std::vector<Gift> readList(const json::Json& data);
};

// The failure codes the gift calls themselves produce.
inline constexpr const char* kGiftBadResponse = "gift_bad_response";
inline constexpr const char* kGiftAccountSuperseded = "account_superseded";
// The backend still settles the gift (try again), and the chosen place cannot take it.
inline constexpr const char* kGiftActivationPending = "gift_activation_pending";
inline constexpr const char* kGiftLocationUnavailable = "gift_location_unavailable";

}  // namespace korvel::app
