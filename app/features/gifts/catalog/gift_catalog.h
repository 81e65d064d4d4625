#pragma once

// The backend's offer of gifts (GET /gifts/catalog): whether gifts are sold now, the terms
// and prices, the gateway payment methods, the card text limits, the figures of the purchase
// terms, the offer of renewing gifts and, per app store, the store products switched on and
// whether store promo codes are taken. Read as leniently as the gift records; only a "terms"
// or "methods" (of the catalogue, or of an enabled subscription offer) that is present but
// no list makes the reader throw GiftCatalogError.
//
//   GiftCatalog catalog = GiftCatalog::fromJson(data);
//   if (catalog.enabled && !catalog.terms.empty()) ... catalog.terms[0].price ...

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/widgets/checkout/gifts/gift_kinds.h"
#include "lib/json/json.h"

namespace korvel::app {

class GiftCatalogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Term in months to store product id.
using GiftStoreProductMap = std::map<std::int64_t, std::string>;

// The wire name of a billing kind: "once", "subscription".
const char* giftBillingWireName(GiftBilling billing);

struct GiftTerm {
  std::int64_t termMonths = 0;
  double price = 0;
  std::string currency = "USD";
  double perMonth = 0;
  // 0: none.
  std::int64_t pricingId = 0;

  static GiftTerm fromJson(const json::Json& object);
};

// The offer of gifts that renew; the disabled offer unless "enabled" is literal true.
struct GiftSubscriptionOffer {
  bool enabled = false;
  std::vector<std::string> methods;
  GiftStoreProductMap appleProducts;
  GiftStoreProductMap googleProducts;

  static GiftSubscriptionOffer fromJson(const json::Json& value);
};

struct GiftCatalog {
  bool appleStorePromo = false;
  bool googleStorePromo = false;
  std::set<GiftBilling> appleStorePromoBilling{GiftBilling::once, GiftBilling::subscription};
  std::set<GiftBilling> googleStorePromoBilling{GiftBilling::once, GiftBilling::subscription};
  // Terms of at least one month, in the order received.
  std::vector<GiftTerm> terms;
  GiftSubscriptionOffer subscription;
  // False: gifts are not sold now.
  bool enabled = false;
  // Characters of a sender or recipient name, of the card message.
  std::int64_t maxName = 40;
  std::int64_t maxMessage = 300;
  // The figures the purchase terms name.
  std::int64_t codeValidMonths = 12;
  std::int64_t refundAfterDays = 15;
  // Gateway payment methods of one-off gifts.
  std::vector<std::string> methods;
  GiftStoreProductMap appleProducts;
  GiftStoreProductMap googleProducts;

  static GiftCatalog fromJson(const json::Json& object);
};

}  // namespace korvel::app
