/*
 * Turns the catalogue, the store offers and the typed form into the choices the page shows and the
 * request it sends. The functions are independent of the page: inputs arrive as arguments, and the
 * only lasting data is a constant language list. Methods are narrowed in steps, first to those for
 * one-off gifts, then to the subset a subscription takes, and that subset decides whether a
 * subscription is offered. Before paying, giftFormProblem has to pass first, because
 * giftCreateBody writes the fields without checking them.
 */
#include "app/pages/gifts/purchase/gift_purchase_rules.h"

#include <algorithm>
#include <cmath>

#include "app/pages/subscription/pricing/web_method_order.h"
#include "app/services/checkout/promo/promo_quote.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::app {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns a pointer into the caller's vector, valid only while that vector lives unchanged, or
// null when no term has this length. With duplicates the first one wins.
const GiftTerm* termOf(const std::vector<GiftTerm>& terms, std::int64_t months) {
  for (const GiftTerm& term : terms) {
    if (term.termMonths == months) return &term;
  }
  return nullptr;
}

std::string trimmed(std::string_view text) { return std::string(text::trimUnicodeSpace(text)); }

// One part of an address: not empty, no at sign and no white space.
bool addressPart(std::string_view part) {
  if (part.empty()) return false;
  // The visitor cannot stop the walk, so the flag is only ever lowered: one bad character anywhere
  // settles the result.
  bool ok = true;
  text::forEachCodePoint(part, [&ok](char32_t c) {
    if (c == U'@' || text::isUnicodeSpace(c)) ok = false;
  });
  return ok;
}

}  // namespace

const std::vector<std::string>& giftCardLanguages() {
  static const std::vector<std::string> kLanguages = {"en", "ru", "zh", "pt", "es", "de",
                                                      "fr", "tr", "it", "id", "ur", "ar"};
  return kLanguages;
}

std::vector<CheckoutMethod> giftWebMethods(const GiftCatalog& catalog, std::string_view checkoutCountry,
                                           std::string_view languageCode) {
  std::vector<CheckoutMethod> named;
  // The walk goes over the shared table, not the catalogue's list. An id the table does not know
  // is therefore dropped, and an id the catalogue repeats does not add a second entry.
  for (const CheckoutMethod& method : oneTimeWebMethodTable()) {
    if (contains(catalog.methods, method.id)) named.push_back(method);
  }
  return orderCheckoutWebMethods(availableWebMethods(named), checkoutCountry, /*googlePay=*/false, languageCode);
}

std::vector<CheckoutMethod> giftSubscriptionMethods(const std::vector<CheckoutMethod>& all,
                                                    const GiftSubscriptionOffer& offer) {
  std::vector<CheckoutMethod> taken;
  for (const CheckoutMethod& method : all) {
    if (contains(offer.methods, method.id)) taken.push_back(method);
  }
  return taken;
}

bool giftSubscriptionOnRoute(const GiftCatalog& catalog, bool resuming, const std::vector<CheckoutMethod>& all) {
  if (!catalog.subscription.enabled || resuming) return false;
  return !giftSubscriptionMethods(all, catalog.subscription).empty();
}

std::int64_t giftInitialTerm(const std::vector<GiftTerm>& terms) {
  // Terms of 1, 3 and 12 months start on 3; terms of 6 and 12 start on 6. An empty list gives 1,
  // which also keeps front() from being called on it.
  if (termOf(terms, 3)) return 3;
  return terms.empty() ? 1 : terms.front().termMonths;
}

std::int64_t giftFitTerm(std::int64_t current, const std::vector<GiftTerm>& terms) {
  // An empty list keeps the choice instead of resetting it to 1. Otherwise a choice of 6 survives
  // among 1, 6 and 12, but becomes 3 among 1 and 3.
  if (terms.empty() || termOf(terms, current)) return current;
  return giftInitialTerm(terms);
}

std::vector<GiftTerm> giftStoreTerms(const std::vector<GiftTerm>& terms, const std::map<std::int64_t, StoreOffer>& offers) {
  std::vector<GiftTerm> sold;
  for (const GiftTerm& term : terms) {
    const auto found = offers.find(term.termMonths);
    if (found == offers.end()) continue;
    const StoreProductDetails& details = found->second.details;
    // The per-month price is worked out from the store's price, not taken from the catalogue:
    // 29.97 for 3 months gives 9.99. A term of zero or fewer months gets 0 instead of a division.
    sold.push_back(GiftTerm{.termMonths = term.termMonths,
                            .price = details.rawPrice,
                            .currency = details.currencyCode,
                            .perMonth = term.termMonths > 0 ? details.rawPrice / static_cast<double>(term.termMonths) : 0,
                            .pricingId = 0});
  }
  return sold;
}

bool giftBestValue(const GiftTerm& term, const std::vector<GiftTerm>& terms) {
  if (terms.size() < 2) return false;
  double lowest = terms.front().perMonth;
  for (const GiftTerm& t : terms) lowest = std::min(lowest, t.perMonth);
  // Exact equality of doubles holds here because lowest is a copy of one of the compared values,
  // not a new calculation. With 9.99, 7.99 and 7.99 both of the cheaper terms are marked.
  return term.perMonth == lowest;
}

std::string giftPromoCartKey(std::int64_t months, std::string_view method, bool bySubscription) {
  return "gift:" + std::to_string(months) + ":" + std::string(method) + ":" + (bySubscription ? "subscription" : "once");
}

bool giftEmailValid(std::string_view raw) {
  const std::string_view email = text::trimUnicodeSpace(raw);
  // Splits at the first at sign, so a second one lands in the domain, where addressPart rejects
  // it.
  const std::size_t at = email.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view local = email.substr(0, at);
  const std::string_view domain = email.substr(at + 1);
  if (!addressPart(local) || !addressPart(domain)) return false;
  // A dot with at least one character on either side.
  const std::size_t dot = domain.find('.', 1);
  // The search above starts at index 1, so the domain ".com" has no dot to find. In "site." the
  // dot is at 4 and 5 is not below the size 5, so that fails too.
  return dot != std::string_view::npos && dot + 1 < domain.size();
}

std::optional<std::string> giftFormProblem(const GiftForm& form, const GiftCatalog& catalog, bool hasValidPromo) {
  const auto longer = [](const std::string& value, std::int64_t limit) {
    // A text exactly at the limit passes. An emoji outside the basic plane counts as two units, so
    // ten of them use up 20.
    return static_cast<std::int64_t>(text::utf16Length(text::trimUnicodeSpace(value))) > limit;
  };
  if (longer(form.recipientName, catalog.maxName) || longer(form.senderName, catalog.maxName) ||
      longer(form.message, catalog.maxMessage)) {
    return "gift_error_text_too_long";
  }
  if (form.deliver && !giftEmailValid(form.email)) return "gift_error_email_invalid";
  if (form.method.empty()) return "gift_error_no_method";
  // The order of the checks decides which message the buyer sees first. A promo field holding only
  // blanks counts as empty and does not stop the payment.
  if (!text::trimUnicodeSpace(form.promoText).empty() && !hasValidPromo) return "promo_apply_first";
  return std::nullopt;
}

json::Json giftCreateBody(const GiftForm& form, const PromoQuote* validPromo) {
  json::Json body = json::Json::object();
  // A one-off gift carries no billing key at all.
  if (form.bySubscription) body["billing"] = "subscription";
  body["term_months"] = form.termMonths;
  body["payment_method"] = form.method;
  body["recipient_name"] = trimmed(form.recipientName);
  body["message"] = trimmed(form.message);
  body["sender_name"] = trimmed(form.senderName);
  body["lang"] = form.lang.value_or("en");
  body["design"] = form.design;
  if (validPromo) {
    // The code comes from the quote, not from the promo field, so the code and quote id sent
    // belong together. Either one is left out when it is blank after trimming.
    const std::string code = text::asciiUpper(text::trimUnicodeSpace(validPromo->code()));
    const std::string quoteId = trimmed(validPromo->quoteId());
    if (!code.empty()) body["promo_code"] = code;
    if (!quoteId.empty()) body["promo_quote_id"] = quoteId;
  }
  if (form.deliver) {
    json::Json delivery = json::Json::object();
    delivery["email"] = trimmed(form.email);
    // Without a chosen time the key is missing, which stands for sending at once.
    if (form.sendAt) delivery["send_at"] = time::formatIso8601(*form.sendAt);
    if (form.copyToMe) delivery["copy_to_me"] = true;
    body["delivery"] = std::move(delivery);
  }
  return body;
}

}  // namespace korvel::app
