#pragma once

// GiftRoutes: gift subscriptions, kept in the shared state (module "gifts"). A gift is
// bought (created unpaid, paid on the backend's own payment page), handed over by its
// 16-character code, previewed and redeemed once by an account at a place of the catalogue.
// The buyer is the bearer token's "client_id" claim (the whole token when it has none).
//
//   GET  /gifts/catalog          the gift catalogue (catalog(); setCatalog), without sign-in;
//                                "personal" is true with a bearer token (a token marked
//                                rejected: 401)
//   GET  /gifts/card/{code}      the public card: term_months, state ("available",
//                                "activated", "expired", "refunded", "unpaid"), names, message,
//                                lang, design, expires_at; 404 "gift_not_found"
//   GET  /gifts/redeem/{code}    the card as the signed-in account would redeem it, with
//                                can_activate, reason (a gift error code, or null) and own_gift
//   POST /gifts/redeem {"code", "group_id", "city_id"?}  activates the gift: {"term_months",
//                                "paid_until"}; 404 "gift_not_found", 409 "gift_already_activated",
//                                410 "gift_expired", 409 "gift_refunded" / "gift_unpaid",
//                                400 "group_id_required", 409 "gift_location_unavailable" for a
//                                group the test closed, and 409 "gift_activation_pending" for as
//                                many calls as settleAfter set
//   GET  /gifts                  {"gifts"}: the account's gifts
//   GET  /gifts/{id}             the gift; 404 "gift_not_found" for another account's
//   POST /gifts {"term_months", "payment_method", "billing"?, "recipient_name"?, "message"?,
//                "sender_name"?, "lang"?, "design"?, "delivery"? {"email", "send_at"?,
//                "copy_to_me"?}}  an unpaid gift: {"gift_id", "payment_url"} on the backend's
//                own payment page "https://<Host>/pay/gift/<id>", its delivery "scheduled";
//                422 "gift_term_unsupported", "gift_method_unsupported", "gift_text_too_long",
//                "gift_email_invalid", "gift_send_at_invalid"
//   POST /gifts/apple/intent {"billing"?, "promo_code"?, "store_offer_id"?, "term_months",
//                "idempotency_key", "recipient_name", "message", "sender_name", "lang", "design",
//                "delivery"?}  reserves the gift an App Store purchase pays ("apple_iap", unpaid):
//                {"purpose": "gift", "gift_id", "invoice_id" (text), "product_id", "service_id":
//                0, "status", "store_account_token" (one per buyer)}; the same buyer's same key
//                answers the gift it reserved before. 422 "gift_term_unsupported",
//                "idempotency_key_invalid", "gift_email_invalid", "gift_send_at_invalid". Every
//                body received is kept in order under "intent_requests".
//   POST /gifts/googleplay/intent {"billing"?, "promo_code"?, "store_offer_id"?, "term_months",
//                "store_region" (required for a one-off gift), "idempotency_key", ...}  the
//                same for Google Play ("google_iap"); a one-off intent adds "quote": the
//                term's catalogue price as the listing price in that region (version 2,
//                "PLAY_OFFER_LISTING", valid 15 minutes), a subscription intent
//                "base_plan_id" ("gift-<months>m"). 422 "store_region_invalid" as well.
//   POST /gifts/{id}/pay         a new payment page for an unpaid gift; 409 "gift_not_payable"
//   GET  /pay/gift/{id}[?outcome=paid|canceled|hang]  the payment page a browser opens: the
//                                unpaid gift becomes "paid" (with paid_at, expires_at, its link
//                                and refundable) or "canceled", or stays (202); 404 otherwise
//   PUT  /gifts/{id}/delivery {"email", "send_at", "lang", "copy_to_me"}  the e-mail delivery
//                                (status "scheduled", or "sent" without send_at); 422
//                                "gift_email_invalid", "gift_send_at_invalid"
//   DELETE /gifts/{id}/delivery  drops the delivery
//   POST /gifts/{id}/refund-request  a paid refundable gift becomes "refund_requested"; 409
//                                "gift_refund_activated" after redemption, "gift_refund_not_yet"
//   DELETE /gifts/{id}           an unpaid gift is "canceled" (and leaves the list); 409
//                                "gift_not_cancelable"
//   POST /gifts/{id}/recurring/cancel  stops a renewing gift; 409 "gift_not_recurring"
//   POST /gifts/{id}/shared {"channel"}  records the channel: {"gift_id", "channel"}
//   POST /gifts/quote {"term_months", "pricing_id"?, "payment_method", "billing"?,
//                "promo_code"}    a quote for the promo codes set with addPromo: {"code",
//                "term_months", "gift": true, "quote_id", "original_minor", "discount_minor",
//                "total_minor", "currency", "expires_at"}; 404 "promo_not_found"
//   POST /gifts/send {"plan_id","recipient_email","message"?}  the older way of recording a
//                                gift: {"gift"}; 422 "plan_required", "recipient_required";
//                                such a gift redeems with {"code"} alone, once (409
//                                "gift_already_redeemed")
//
// Except the catalogue and the card every route wants a bearer token (401 otherwise).

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class GiftRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "gifts";

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // The catalogue served at start: enabled, terms of 1, 3 and 12 months, the methods
  // "stripe_card" and "paypal".
  static json::Json catalog();

  // Test controls. The catalogue refuses this bearer token with 401 (empty: none).
  static void rejectCatalogToken(ServiceApiState& state, const std::string& token);
  static void setCatalog(ServiceApiState& state, json::Json catalog);
  // A gift as the store keeps it (its "code", "status", "owner" and so on); the id, a code
  // and defaults are added where missing. Answers the stored gift.
  static json::Json addGift(ServiceApiState& state, json::Json gift);
  // The next `calls` redeem calls answer "gift_activation_pending" before any other check.
  static void settleAfter(ServiceApiState& state, int calls);
  // Redemptions at this group answer "gift_location_unavailable".
  static void closeGroup(ServiceApiState& state, const std::string& groupId);
  // The gateway's payment of a gift: "paid" with its paid_at.
  static void markPaid(ServiceApiState& state, long long giftId);
  // A promo code the quote takes, with its discount in percent.
  static void addPromo(ServiceApiState& state, const std::string& code, int percentOff);
  // The module's record: {"gifts": [...], "redeem_calls", ...}.
  static json::Json snapshot(ServiceApiState& state);
};

}  // namespace korvel::testing::backend
