/*
 * Turns the backend's catalogue object into typed values. Small helpers each read one kind of
 * value, and the two fromJson readers of the offers put their results together. Store products are
 * accepted only where they agree with the app's own fixed tables, so the backend can switch known
 * products on but cannot introduce new ones. Unusable entries are mostly dropped, while a payment
 * method list or term list of the wrong type ends the reading with an exception.
 */
#include "app/features/gifts/catalog/gift_catalog.h"

#include "app/features/gifts/records/gift_fields.h"
#include "app/features/gifts/records/gift_store_products.h"

namespace korvel::app {

namespace f = gift_fields;

namespace {

// Each element's text form; absent (or null) gives none; any other non-list throws.
std::vector<std::string> textList(const json::Json& value, const char* what) {
  std::vector<std::string> out;
  if (value.is_null()) return out;
  if (!value.is_array()) throw GiftCatalogError(std::string("gift catalogue: \"") + what + "\" is not a list");
  for (const json::Json& element : value) out.push_back(f::text(element));
  return out;
}

bool nodeEnabled(const json::Json& node) { return node.is_object() && f::flag(node, "enabled"); }

// Gives either a part of the passed node or a static null value, so the node must live as long as
// the result is used. A disabled node counts as having no products, whatever it lists.
const json::Json& nodeProducts(const json::Json& node) {
  static const json::Json kNone;
  if (!nodeEnabled(node)) return kNone;
  const json::Json& products = f::member(node, "products");
  return products.is_object() ? products : kNone;
}

// One-off products: the fixed table's terms, in its order, whose id the node names under
// the term's decimal text.
GiftStoreProductMap oneOffProducts(const json::Json& node) {
  GiftStoreProductMap out;
  const json::Json& products = nodeProducts(node);
  if (!products.is_object()) return out;
  // Going through the fixed table means that a term known only to the backend is never looked at.
  // For a term of 3 the node must hold exactly the table's id under "3".
  for (const auto& [term, id] : giftStoreProducts()) {
    const json::Json& named = f::member(products, std::to_string(term));
    if (named.is_string() && named.get_ref<const std::string&>() == id) out[term] = std::string(id);
  }
  return out;
}

// Subscription products: the node's entries whose key is a term of at least one month and
// whose id is the fixed subscription id of that term.
GiftStoreProductMap subscriptionProducts(const json::Json& node) {
  GiftStoreProductMap out;
  const json::Json& products = nodeProducts(node);
  if (!products.is_object()) return out;
  // Here the node's own keys are walked, so each must first prove to be a number. Should two keys
  // read as the same term, both carry the same fixed id and the result does not change.
  for (auto it = products.begin(); it != products.end(); ++it) {
    const std::optional<std::int64_t> term = f::decimalInteger(it.key());
    if (!term || *term < 1) continue;
    const std::string id = f::text(it.value());
    const std::optional<std::string_view> fixed = giftStoreProductFor(giftSubscriptionStoreProducts(), *term);
    if (fixed && *fixed == id) out[*term] = id;
  }
  return out;
}

bool storePromo(const json::Json& node) { return nodeEnabled(node) && f::flag(node, "store_promo"); }

// A missing list means both kinds, but an empty list means none, and unknown names are passed
// over. The node's enabled flag is not looked at, so the result counts only together with
// storePromo.
std::set<GiftBilling> storePromoBilling(const json::Json& node) {
  const json::Json& list = f::member(node, "store_promo_billing");
  if (!list.is_array()) return {GiftBilling::once, GiftBilling::subscription};
  std::set<GiftBilling> out;
  for (GiftBilling billing : {GiftBilling::once, GiftBilling::subscription}) {
    for (const json::Json& element : list) {
      if (element.is_string() && element.get_ref<const std::string&>() == giftBillingWireName(billing)) {
        out.insert(billing);
      }
    }
  }
  return out;
}

// The fallbacks passed in below equal the defaults in the struct; a max_name of 0 or -5 becomes
// 40.
std::int64_t atLeastOne(std::int64_t value, std::int64_t fallback) { return value < 1 ? fallback : value; }

}  // namespace

const char* giftBillingWireName(GiftBilling billing) {
  return billing == GiftBilling::subscription ? "subscription" : "once";
}

GiftTerm GiftTerm::fromJson(const json::Json& o) {
  GiftTerm t;
  t.termMonths = f::integer(o, "term_months");
  t.price = f::real(o, "price");
  t.currency = f::text(o, "currency");
  // The assignment above has overwritten the struct's default, so an empty currency has to be set
  // back to it.
  if (t.currency.empty()) t.currency = "USD";
  t.perMonth = f::real(o, "per_month");
  t.pricingId = f::integer(o, "pricing_id");
  return t;
}

GiftSubscriptionOffer GiftSubscriptionOffer::fromJson(const json::Json& value) {
  // Leaving early also means that a malformed method list in a disabled offer does not throw.
  if (!nodeEnabled(value)) return {};
  GiftSubscriptionOffer offer;
  offer.enabled = true;
  offer.methods = textList(f::member(value, "methods"), "subscription.methods");
  offer.appleProducts = subscriptionProducts(f::member(value, "native_apple"));
  offer.googleProducts = subscriptionProducts(f::member(value, "native_google"));
  return offer;
}

GiftCatalog GiftCatalog::fromJson(const json::Json& o) {
  GiftCatalog c;
  const json::Json& apple = f::member(o, "native_apple");
  const json::Json& google = f::member(o, "native_google");
  c.appleStorePromo = storePromo(apple);
  c.googleStorePromo = storePromo(google);
  c.appleStorePromoBilling = storePromoBilling(apple);
  c.googleStorePromoBilling = storePromoBilling(google);
  const json::Json& terms = f::member(o, "terms");
  // Absent or null terms are no error and leave the list empty.
  if (!terms.is_null() && !terms.is_array()) throw GiftCatalogError("gift catalogue: \"terms\" is not a list");
  if (terms.is_array()) {
    for (const json::Json& element : terms) {
      if (!element.is_object()) continue;
      GiftTerm term = GiftTerm::fromJson(element);
      // GiftTerm::fromJson does not check the months itself, so terms below one month are held
      // back here.
      if (term.termMonths >= 1) c.terms.push_back(std::move(term));
    }
  }
  c.subscription = GiftSubscriptionOffer::fromJson(f::member(o, "subscription"));
  // The flag does not stop the reading: limits, methods and products are filled in even when gifts
  // are not sold now.
  c.enabled = f::flag(o, "enabled");
  c.maxName = atLeastOne(f::integer(o, "max_name"), 40);
  c.maxMessage = atLeastOne(f::integer(o, "max_message"), 300);
  c.codeValidMonths = atLeastOne(f::integer(o, "code_valid_months"), 12);
  c.refundAfterDays = atLeastOne(f::integer(o, "refund_after_days"), 15);
  c.methods = textList(f::member(o, "methods"), "methods");
  // One-off products come from the catalogue's own store nodes; renewing gifts have separate nodes
  // inside the subscription object.
  c.appleProducts = oneOffProducts(apple);
  c.googleProducts = oneOffProducts(google);
  return c;
}

}  // namespace korvel::app
