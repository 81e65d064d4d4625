/*
 * Answers the promo code routes from tables the test controls can change. A request is checked for
 * route, token and body, then recorded; a queued answer wins, and otherwise the route's handler
 * computes one. One mutex guards the tables and is held until the answer is built, so the private
 * handlers rely on it and must not lock it again. A quote also reads the order book under the
 * state lock, which is taken after the mutex; code that needs both must keep that order.
 */
#include "testing/backend/service_api/billing/promo_routes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "testing/backend/service_api/order_book.h"

namespace korvel::testing::backend {

namespace {

constexpr long long kDefaultPrice = 1999;
constexpr auto kQuoteLifetime = std::chrono::minutes(15);
constexpr auto kOrderHold = std::chrono::minutes(30);

// Gives the form in which codes are looked up and compared: " spring20 " becomes "SPRING20".
// Anything but a string becomes the empty code.
std::string upperCode(const json::Json& code) {
  return code.is_string() ? text::asciiUpper(text::trim(code.get<std::string>())) : std::string();
}

// Ids may come as text or as a number: "12" and 12 both give "12". A missing member or another
// type gives an empty string.
std::string textOf(const json::Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return "";
}

// A number sent as text, such as "2", is not converted and gives the fallback.
long long integerOf(const json::Json& body, const char* key, long long fallback) {
  auto it = body.find(key);
  return it != body.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

// The months of a pricing id: its digits ("m12" is 12); 1 without digits.
int termOf(const std::string& pricingId) {
  int months = 0;
  for (char c : pricingId) {
    // The bound stops the number from growing past four digits, so a long id cannot overflow it.
    if (c >= '0' && c <= '9' && months < 1000) months = months * 10 + (c - '0');
  }
  // An id whose digits amount to zero, such as "m0", also counts as one month.
  return months > 0 ? months : 1;
}

BackendAnswer notFound() { return refusal(409, "promo_not_found", "This promo code does not exist"); }

// A code an unpaid order of the book carries is held for that order for 30 minutes after
// it was made.
std::optional<BackendAnswer> heldByAnOrder(const std::string& code, ServiceApiState& state) {
  // An order without a promo code also normalises to the empty code, so without this check it
  // would block each quote that carries no code.
  if (code.empty()) return std::nullopt;
  auto lock = lockState(state);
  OrderBook book(state, lock);
  const json::Json& orders = book.all();
  if (!orders.is_array()) return std::nullopt;
  for (const json::Json& order : orders) {
    // Compared as JSON values, so a status of another type is simply unequal and needs no
    // conversion.
    if (order.value("status", json::Json("")) != json::Json("pending")) continue;
    const json::Json body = order.value("body", json::Json::object());
    if (!body.is_object() || upperCode(body.value("promo_code", json::Json())) != code) continue;
    BackendAnswer held = refusal(409, "promo_already_used", "This promo code is held by an unpaid order");
    held.body["pending_order_id"] = order.value("invoice_id", json::Json(""));
    held.body["reason"] = "unpaid_order";
    held.body["reservation_expires_at"] = time::formatIso8601(state.clock().wallNow() + kOrderHold);
    return held;
  }
  return std::nullopt;
}

}  // namespace

PromoRoutes::PromoRoutes() {
  _codes = {{"SPRING20", 20}, {"START20", 20}, {"YEAR25", 25}, {"FREEMONTH", 100}};
  _prices = {{"m1", 999}, {"m6", 4999}, {"m12", 7999}};
  _offers = json::Json::array({json::Json{{"code", "SPRING20"}, {"name", "Spring sale"}, {"percent", 20}}});
}

std::optional<BackendAnswer> PromoRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const std::string& route = request.route;
  // This comes before the token check, so a request for another route or method is passed over and
  // not refused here.
  if (request.method != "POST" ||
      (route != kQuoteRoute && route != kOffersRoute && route != kPlansRoute && route != kStoreOfferRoute)) {
    return std::nullopt;
  }
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "invalid_request", "The request needs a JSON object");
  std::lock_guard lock(_mutex);
  // Recorded before the queue is consulted, so received() also shows requests that got a queued
  // answer, but not those refused above for their token or body.
  _script.record(route, *body);
  if (std::optional<BackendAnswer> queued = _script.take(route)) return queued;
  if (route == kQuoteRoute) return quote(*body, state);
  if (route == kOffersRoute) return success(_offers);
  if (route == kPlansRoute) return plans(*body);
  return storeOffer(*body);
}

// A code with a discount of 0 percent is still known; only a missing one gives no value.
std::optional<int> PromoRoutes::percentOf(const json::Json& code) const {
  auto it = _codes.find(upperCode(code));
  if (it == _codes.end()) return std::nullopt;
  return it->second;
}

std::optional<BackendAnswer> PromoRoutes::quote(const json::Json& body, ServiceApiState& state) {
  const json::Json code = body.value("promo_code", json::Json());
  const std::string pricingId = textOf(body, "pricing_id");
  if (pricingId.empty()) return refusal(400, "invalid_request", "A quote needs a pricing_id");
  const std::string normal = upperCode(code);
  // Holds are checked before the code itself, so a reserved code is refused as held even when it
  // is not among the known codes.
  if (auto reserved = _reservations.find(normal); reserved != _reservations.end()) {
    BackendAnswer held = refusal(409, "promo_checkout_pending", "This promo code is held by an unpaid order");
    for (auto& [key, value] : reserved->second.items()) held.body[key] = value;
    return held;
  }
  if (std::optional<BackendAnswer> held = heldByAnOrder(normal, state)) return held;
  std::optional<int> percent = percentOf(code);
  if (!percent) return notFound();
  auto price = _prices.find(pricingId);
  // A quantity of zero or less is priced as one.
  const long long quantity = std::max(1LL, integerOf(body, "quantity", 1));
  const long long original = (price != _prices.end() ? price->second : kDefaultPrice) * quantity;
  // Two of "m6" at 25 percent: 4999 * 2 = 9998, the discount 2499.5 rounds to 2500 and the total
  // is 7498. Subtracting the rounded discount keeps discount and total adding up to the original
  // exactly.
  const long long discount = std::llround(static_cast<double>(original) * *percent / 100.0);
  const long long total = original - discount;
  // Only a JSON true subscribes; the text "true" does not.
  const bool subscribe = body.value("subscribe", json::Json(false)) == json::Json(true);
  const long long next = subscribe ? original : 0;
  // Refused quotes do not reach this, so the ids run "pq-1", "pq-2" without gaps.
  ++_quotes;
  json::Json data{{"quote_id", "pq-" + std::to_string(_quotes)},
                  {"code", normal},
                  {"currency", "USD"},
                  {"original_minor", original},
                  {"discount_minor", discount},
                  {"total_minor", total},
                  {"next_minor", next},
                  {"term_months", termOf(pricingId)},
                  {"gift", false},
                  {"expires_at", time::formatIso8601(state.clock().wallNow() + kQuoteLifetime)}};
  // Both amounts are converted from the USD figures and rounded separately: a total of 7498 at a
  // rate of 0.9 is 6748.2, sent as 6748.
  if (auto checkout = _checkoutCurrencies.find(textOf(body, "payment_method")); checkout != _checkoutCurrencies.end()) {
    data["checkout_currency"] = checkout->second.currency;
    data["checkout_total_minor"] = std::llround(static_cast<double>(total) * checkout->second.rate);
    data["checkout_next_minor"] = std::llround(static_cast<double>(next) * checkout->second.rate);
  }
  return success(std::move(data));
}

// The pricing id is echoed as it was sent, so a number stays a number and a missing one becomes
// null.
std::optional<BackendAnswer> PromoRoutes::plans(const json::Json& body) {
  const json::Json code = body.value("code", json::Json());
  std::optional<int> percent = percentOf(code);
  if (!percent) return notFound();
  return success(json::Json::array({json::Json{{"pricing_id", body.value("pricing_id", json::Json())},
                                               {"platform", body.value("platform", json::Json(""))},
                                               {"code", upperCode(code)},
                                               {"percent", *percent}}}));
}

// The offer id depends on the code alone: "spring20" gives "so-SPRING20" for any product.
std::optional<BackendAnswer> PromoRoutes::storeOffer(const json::Json& body) {
  const json::Json code = body.value("code", json::Json());
  std::optional<int> percent = percentOf(code);
  if (!percent) return notFound();
  return success(json::Json{{"code", upperCode(code)},
                            {"product_id", body.value("product_id", json::Json(""))},
                            {"percent", *percent},
                            {"offer_id", "so-" + upperCode(code)}});
}

// Adding a code that is already known replaces its percent.
void PromoRoutes::addCode(const std::string& code, int percent) {
  std::lock_guard lock(_mutex);
  _codes[text::asciiUpper(code)] = percent;
}

void PromoRoutes::removeCode(const std::string& code) {
  std::lock_guard lock(_mutex);
  _codes.erase(text::asciiUpper(code));
}

void PromoRoutes::setPrice(const std::string& pricingId, long long minor) {
  std::lock_guard lock(_mutex);
  _prices[pricingId] = minor;
}

void PromoRoutes::setCheckoutCurrency(const std::string& method, const std::string& currency, double rate) {
  std::lock_guard lock(_mutex);
  _checkoutCurrencies[method] = CheckoutCurrency{currency, rate};
}

// Only the details given enter the block, and a second call for the same code replaces the whole
// block instead of merging with it.
void PromoRoutes::reserve(const std::string& code, std::optional<std::string> pendingOrderId,
                          std::optional<std::string> reservationEnd, std::optional<std::string> reason) {
  json::Json block = json::Json::object();
  if (pendingOrderId) block["pending_order_id"] = *pendingOrderId;
  if (reservationEnd) block["reservation_expires_at"] = *reservationEnd;
  if (reason) block["reason"] = *reason;
  std::lock_guard lock(_mutex);
  _reservations[text::asciiUpper(code)] = std::move(block);
}

// Lifts only a hold made by reserve(); a pending order in the book that carries the code goes on
// blocking it.
void PromoRoutes::release(const std::string& code) {
  std::lock_guard lock(_mutex);
  _reservations.erase(text::asciiUpper(code));
}

// The list is answered as it stands, whatever cart the request describes.
void PromoRoutes::setOffers(json::Json offers) {
  std::lock_guard lock(_mutex);
  _offers = std::move(offers);
}

void PromoRoutes::queueAnswer(const std::string& route, BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(route, std::move(answer));
}

json::Json PromoRoutes::received(const std::string& route) {
  std::lock_guard lock(_mutex);
  return _script.bodies(route);
}

}  // namespace korvel::testing::backend
