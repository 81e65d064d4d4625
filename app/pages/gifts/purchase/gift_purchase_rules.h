#pragma once

// The rules of the gift purchase form that need no screen: which terms and payment methods it
// offers, the term it starts on and keeps after a billing change, the best-value marks, the
// cart a promo quote belongs to, the form check before paying and the body of the creation
// request.
//
//   std::vector<CheckoutMethod> all = giftWebMethods(catalog, "DE", "de");
//   std::int64_t term = giftInitialTerm(catalog.terms);               // 3 when offered
//   giftPromoCartKey(3, "stripe_card", false) == "gift:3:stripe_card:once"
//   if (std::optional<std::string> key = giftFormProblem(form, catalog)) showError(tr(*key));
//   json::Json body = giftCreateBody(form, promo);                     // POST /gifts

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <map>

#include "app/features/gifts/catalog/gift_catalog.h"
#include "app/services/store/offer/store_offer.h"
#include "app/widgets/checkout/methods/checkout_method_grid.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"

namespace korvel::app {

class PromoQuote;

// The card languages the form offers, in its order.
const std::vector<std::string>& giftCardLanguages();

// The gateway methods of one-off gifts: the shared web method table's entries the catalogue
// names, less those the app never offers, ordered for the checkout country and language.
std::vector<CheckoutMethod> giftWebMethods(const GiftCatalog& catalog, std::string_view checkoutCountry,
                                           std::string_view languageCode);
// The entries of `all` the subscription offer takes, in the order of `all`.
std::vector<CheckoutMethod> giftSubscriptionMethods(const std::vector<CheckoutMethod>& all,
                                                    const GiftSubscriptionOffer& offer);
// Whether a renewing gift can be sold: an enabled offer, a new purchase, and at least one of
// the web methods among the offer's.
bool giftSubscriptionOnRoute(const GiftCatalog& catalog, bool resuming, const std::vector<CheckoutMethod>& all);

// 3 months when offered, else the first term, else 1.
std::int64_t giftInitialTerm(const std::vector<GiftTerm>& terms);
// The current term when still offered; else 3 months when offered, else the first; with no
// terms the current one.
std::int64_t giftFitTerm(std::int64_t current, const std::vector<GiftTerm>& terms);
// The terms a store sells: each of the catalogue's terms, in order, that has an offer, with
// the store's price and currency, the per-month price of that price and no pricing id.
std::vector<GiftTerm> giftStoreTerms(const std::vector<GiftTerm>& terms, const std::map<std::int64_t, StoreOffer>& offers);
// Whether the term carries the best-value badge: at least two terms, and its per-month price
// is the lowest among them.
bool giftBestValue(const GiftTerm& term, const std::vector<GiftTerm>& terms);

// "gift:<months>:<method>:<once|subscription>".
std::string giftPromoCartKey(std::int64_t months, std::string_view method, bool bySubscription);

// A trimmed address of the form name@domain.ending without blanks or a second at sign.
bool giftEmailValid(std::string_view email);

// What the buyer typed and chose.
struct GiftForm {
  std::int64_t termMonths = 0;
  bool bySubscription = false;
  std::string method;
  std::string recipientName;
  std::string message;
  std::string senderName;
  // None: the interface language's.
  std::optional<std::string> lang;
  std::string design = "jelly";
  bool deliver = false;
  std::string email;
  // None: send at once.
  std::optional<time::WallTime> sendAt;
  bool copyToMe = false;
  // The promo field's text as typed.
  std::string promoText;
};

// The translation key of the form's first problem, none when it may be paid: a name or the
// message longer than the catalogue allows (UTF-16 units, trimmed), a delivery address that
// is no e-mail address, no payment method, or a typed promo code without a valid quote.
std::optional<std::string> giftFormProblem(const GiftForm& form, const GiftCatalog& catalog, bool hasValidPromo);

// The body of POST /gifts, keys in their order; the promo code and quote id only from a valid
// quote, the delivery only while it is on.
json::Json giftCreateBody(const GiftForm& form, const PromoQuote* validPromo);

}  // namespace korvel::app
