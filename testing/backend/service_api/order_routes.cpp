/*
 * Serves seat reads, order creation, the pending list, paying and dismissing from two stores.
 * Seats, the test's pending list, queued answers and counters are members guarded by _mutex, while
 * paid orders live in the shared state and are reached through an OrderBook under the state lock.
 * Where both locks are needed, _mutex is taken first; a path that reversed this could deadlock. A
 * valid order request is recorded, then given a queued answer if there is one, and otherwise goes
 * to a free seat or to paidOrder.
 */
#include "testing/backend/service_api/order_routes.h"

#include <filesystem>
#include <string>
#include <utility>

#include "testing/backend/core/json_input.h"
#include "testing/backend/service_api/order_book.h"

namespace korvel::testing::backend {

namespace {

// The store account token of an order: a UUID made from its invoice's digits, so the same
// order answers the same token again.
std::string storeAccountToken(const std::string& invoice) {
  std::string digits;
  for (char c : invoice) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // The last UUID group needs exactly 12 digits: invoice "1042" becomes "000000001042", and a
  // longer number keeps its last 12.
  digits = digits.size() > 12 ? digits.substr(digits.size() - 12) : std::string(12 - digits.size(), '0') + digits;
  return "7d3e9b41-2c6a-4f58-9a1e-" + digits;
}


// A missing or non-integer count reads as 0, so a source without "free" has no seat to give.
long long count(const json::Json& source, const char* key) {
  auto it = source.find(key);
  return it != source.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

// A source with no tier, or with one other than "shared", counts as personal.
bool sharedTier(const json::Json& source) {
  auto it = source.find("vpn_tier");
  return it != source.end() && it->is_string() && it->get<std::string>() == "shared";
}

}  // namespace

OrderRoutes::OrderRoutes(const BackendSettings& settings) {
  const std::filesystem::path path = std::filesystem::path(settings.fixturesDir) / "orders_pending.json";
  // Without the fixture file, or with one whose "data" is not an array, the list starts empty and
  // only the book's orders are pending.
  if (!std::filesystem::exists(path)) return;
  json::Json body = readJsonFile(path);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) _pending = body["data"];
}

std::optional<BackendAnswer> OrderRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/subscriptions/slots" && request.method == "GET") return seats(request);
  if (request.route == "/orders/create" && request.method == "POST") return create(request, state);
  if (request.route == "/orders/pending" && request.method == "GET") {
    // The token is checked before the counter, so refused reads are not counted.
    if (auto refused = refuseWithoutBearer(request)) return refused;
    std::lock_guard lock(_mutex);
    ++_pendingReads;
    // The book's orders are added to a copy; appending them to _pending would repeat them on the
    // next read.
    json::Json list = _pending;
    auto stateLock = lockState(state);
    // pendingList returns a list of its own, so its entries can be moved out without touching the
    // book.
    for (json::Json& order : OrderBook(state, stateLock).pendingList()) list.push_back(std::move(order));
    return success(std::move(list));
  }
  if (request.method == "POST") {
    if (auto id = matchRoute("/orders/{}/pay", request.route)) return pay(request, (*id)[0], state);
    if (auto id = matchRoute("/orders/{}/dismiss", request.route)) return dismiss(request, (*id)[0], state);
  }
  // A known route with another method ends here too; this module answers no 405.
  return std::nullopt;
}

std::optional<BackendAnswer> OrderRoutes::seats(const ReceivedRequest& request) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  ++_slotReads;
  long long quantity = 0;
  long long available = 0;
  // The totals cover both tiers, whatever vpn_tier the query names: sources of 3 seats with 1 free
  // and 2 seats with 2 free give quantity 5 and available 3.
  for (const json::Json& source : _sources) {
    quantity += count(source, "quantity");
    available += count(source, "free");
  }
  return success(json::Json{{"quantity", quantity}, {"available", available}, {"sources", _sources}});
}

std::optional<BackendAnswer> OrderRoutes::create(const ReceivedRequest& request, ServiceApiState& state) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("pricing_id") || !(*body)["pricing_id"].is_string()) {
    return refusal(400, "invalid_order", "An order needs a pricing_id");
  }
  std::lock_guard lock(_mutex);
  // Body and key are recorded together, so the same index in orders() and idempotencyKeys() means
  // the same request. Requests refused further down are included; those without a token or a
  // pricing_id are not.
  _orders.push_back(*body);
  _keys.push_back(request.header("Idempotency-Key"));
  // A queued answer replaces the order entirely: no seat is taken and nothing enters the book.
  if (!_queued.empty()) {
    BackendAnswer queued = std::move(_queued.front());
    _queued.pop_front();
    return queued;
  }
  // Only a JSON true asks for a seat. An absent flag, or the text "true", leads to a paid order.
  if (body->value("use_subscription_slot", json::Json(false)) != json::Json(true)) return paidOrder(request, *body, state);
  const bool shared = body->value("vpn_tier", json::Json("personal")) == json::Json("shared");
  for (json::Json& source : _sources) {
    // The first source of the right tier with a free seat is used, so the order of the sources set
    // by the test decides which one is drawn down.
    if (sharedTier(source) != shared || count(source, "free") < 1) continue;
    source["free"] = count(source, "free") - 1;
    long long id = 0;
    {
      auto stateLock = lockState(state);
      id = state.nextId(stateLock);
    }
    // One id serves both fields: 57 gives invoice "inv-57" and service "57". This order is not put
    // in the OrderBook, so it is not listed as pending and cannot be paid.
    return success(json::Json{{"invoice_id", "inv-" + std::to_string(id)}, {"service_id", std::to_string(id)}});
  }
  return refusal(409, "no_subscription_slots_available", "No free seat in your subscriptions");
}

// Runs with _mutex already held by create, which guards _processingLeft; locking it again here
// would hang or fail, as it is not recursive.
BackendAnswer OrderRoutes::paidOrder(const ReceivedRequest& request, const json::Json& body, ServiceApiState& state) {
  auto method = body.find("payment_method");
  if (method == body.end() || !method->is_string() || method->get<std::string>().empty()) {
    return refusal(400, "invalid_order", "A paid order needs a payment_method");
  }
  auto stateLock = lockState(state);
  OrderBook book(state, stateLock);
  const OrderBook::Created made = book.create(request.header("Idempotency-Key"), body, "order");
  // A key conflict is answered before the processing count is looked at, so it does not use up one
  // of those answers.
  if (made.keyConflict) {
    return refusal(422, "idempotency_key_reused", "This Idempotency-Key was used for another order");
  }
  // The order is already in the book at this point. With a count of 2, two requests get 409 and a
  // third with the same key and body gets the invoice made by the first.
  if (_processingLeft > 0) {
    --_processingLeft;
    BackendAnswer processing = refusal(409, "checkout_processing", "The checkout is still processing");
    if (!_processingRetryAfter.empty()) processing.headers.emplace_back("Retry-After", _processingRetryAfter);
    return processing;
  }
  const std::string invoice = made.order["invoice_id"].get<std::string>();
  json::Json answer{{"paid", false},
                    {"invoice_id", invoice},
                    {"service_id", made.order["service_id"]},
                    {"client_id", "1001"},
                    {"bonus_amount", 0},
                    {"cash_amount", 0},
                    {"payment_url", OrderBook::paymentUrl(request.header("Host"), invoice)}};
  // An order an app store pays carries the token that ties the store's transaction to it.
  if (body.contains("store_product_id")) answer["store_account_token"] = storeAccountToken(invoice);
  return success(std::move(answer));
}

std::optional<BackendAnswer> OrderRoutes::pay(const ReceivedRequest& request, const std::string& id, ServiceApiState& state) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body = requestObject(request);
  std::lock_guard lock(_mutex);
  // The queue comes before the lookup, so a queued answer is given even for an unknown order id.
  if (!_queuedPay.empty()) {
    BackendAnswer queued = std::move(_queuedPay.front());
    _queuedPay.pop_front();
    return queued;
  }
  auto stateLock = lockState(state);
  OrderBook book(state, stateLock);
  json::Json* order = book.find(id);
  if (order == nullptr || (*order)["status"] != "pending") return refusal(404, "order_not_found", "No such pending order");
  // The body is optional: without a text payment_method the order keeps the one it has. The order
  // stays pending, as this call only hands out the payment URL.
  if (body && body->contains("payment_method") && (*body)["payment_method"].is_string()) {
    (*order)["payment_method"] = (*body)["payment_method"];
  }
  return success(json::Json{{"payment_url", OrderBook::paymentUrl(request.header("Host"), id)}});
}

std::optional<BackendAnswer> OrderRoutes::dismiss(const ReceivedRequest& request, const std::string& id, ServiceApiState& state) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  for (auto it = _pending.begin(); it != _pending.end(); ++it) {
    // Only an invoice_id stored as text can match; an entry without one compares as null and is
    // skipped.
    if (it->is_object() && it->value("invoice_id", json::Json()) == json::Json(id)) {
      // Returning right after the erase matters, because erasing from the array invalidates the
      // loop's iterator.
      _pending.erase(it);
      return success(json::Json::object());
    }
  }
  // The book is tried only when the test's list has no such invoice, so an id present in both
  // needs two calls to disappear.
  auto stateLock = lockState(state);
  if (!OrderBook(state, stateLock).dismiss(id)) return refusal(404, "order_not_found", "No such pending order");
  return success(json::Json::object());
}

void OrderRoutes::processingAfterCreate(int times, std::string retryAfter) {
  std::lock_guard lock(_mutex);
  // This replaces what is left of an earlier count and does not add to it; 0 turns the behaviour
  // off.
  _processingLeft = times;
  _processingRetryAfter = std::move(retryAfter);
}

std::vector<std::string> OrderRoutes::idempotencyKeys() {
  std::lock_guard lock(_mutex);
  return _keys;
}

void OrderRoutes::queuePayAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _queuedPay.push_back(std::move(answer));
}

void OrderRoutes::setSources(json::Json sources) {
  std::lock_guard lock(_mutex);
  _sources = std::move(sources);
}

void OrderRoutes::queueOrderAnswer(BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _queued.push_back(std::move(answer));
}

json::Json OrderRoutes::orders() {
  std::lock_guard lock(_mutex);
  return _orders;
}

int OrderRoutes::slotReads() {
  std::lock_guard lock(_mutex);
  return _slotReads;
}

void OrderRoutes::setPendingOrders(json::Json orders) {
  std::lock_guard lock(_mutex);
  // Replaces the fixture's list as well, but not the book's pending orders, which still follow it
  // in the answer.
  _pending = std::move(orders);
}

int OrderRoutes::pendingReads() {
  std::lock_guard lock(_mutex);
  return _pendingReads;
}

}  // namespace korvel::testing::backend
