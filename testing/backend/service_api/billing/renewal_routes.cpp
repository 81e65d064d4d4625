#include "testing/backend/service_api/billing/renewal_routes.h"

#include <utility>

#include "lib/crypto/uuid.h"
#include "testing/backend/service_api/order_book.h"

namespace korvel::testing::backend {

namespace {

std::string actionOf(RenewalRoutes::Family family) {
  switch (family) {
    case RenewalRoutes::Family::renew:
      return "renew";
    case RenewalRoutes::Family::subscribe:
      return "subscribe";
    case RenewalRoutes::Family::storeQuote:
      return "store-quote";
  }
  return "renew";
}

BackendAnswer pendingOrderAnswer(const ReceivedRequest& request, const json::Json& order) {
  const std::string invoice = order["invoice_id"].get<std::string>();
  return success(json::Json{{"paid", false},
                            {"invoice_id", invoice},
                            {"service_id", order["service_id"]},
                            {"payment_url", OrderBook::paymentUrl(request.header("Host"), invoice)}});
}

}  // namespace

std::optional<BackendAnswer> RenewalRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/orders/renew" && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::renew, request)) return answer;
    return renew(request, state);
  }
  if (auto id = matchRoute("/services/{}/subscribe", request.route); id && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::subscribe, request)) return answer;
    return subscribe(request, (*id)[0], state);
  }
  if (request.route == "/shared-vpn/store-quotes" && (request.method == "GET" || request.method == "POST")) {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    if (auto answer = queued(Family::storeQuote, request)) return answer;
    return storeQuote(request);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> RenewalRoutes::queued(Family family, const ReceivedRequest& request) {
  std::lock_guard lock(_mutex);
  json::Json query = json::Json::array();
  for (const auto& [name, value] : request.query) query.push_back(json::Json::array({name, value}));
  _script.record(actionOf(family),
                 json::Json{{"method", request.method},
                            {"body", requestObject(request).value_or(json::Json())},
                            {"query", std::move(query)},
                            {"headers", {{"X-Apple-App-Transaction", request.header("X-Apple-App-Transaction")}}}});
  return _script.take(actionOf(family));
}

BackendAnswer RenewalRoutes::renew(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  if (!body || !(*body)["service_id"].is_string() || !(*body)["payment_method"].is_string()) {
    return refusal(400, "invalid_order", "A renewal needs a service_id and a payment_method");
  }
  auto lock = lockState(state);
  const std::string id = (*body)["service_id"].get<std::string>();
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  OrderBook book(state, lock);
  return pendingOrderAnswer(request, book.create("", *body, "renewal").order);
}

BackendAnswer RenewalRoutes::subscribe(const ReceivedRequest& request, const std::string& id, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  if (!body || !(*body)["payment_method"].is_string()) return refusal(400, "invalid_order", "A subscribe needs a payment_method");
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  if ((*body)["payment_method"] == "applepay") {
    if (!(*body)["store_product_id"].is_string()) return refusal(400, "invalid_order", "A store subscribe needs a product");
    return success(json::Json{{"store_account_token", crypto::uuidV4()}});
  }
  json::Json order = *body;
  order["service_id"] = id;
  order["subscribe"] = true;
  OrderBook book(state, lock);
  return pendingOrderAnswer(request, book.create("", order, "subscribe").order);
}

BackendAnswer RenewalRoutes::storeQuote(const ReceivedRequest& request) {
  const std::string provider = request.queryValue("provider");
  if (provider != "apple" && provider != "google_play") return refusal(400, "invalid_provider", "Unknown store");
  if (provider == "apple" && request.header("X-Apple-App-Transaction").empty()) {
    return refusal(400, "store_environment_unavailable", "An Apple quote needs the app transaction");
  }
  long long quantity = 1;
  if (request.hasQuery("quantity")) {
    quantity = 0;
    for (char c : request.queryValue("quantity")) {
      if (c < '0' || c > '9' || quantity > 1000) return refusal(400, "invalid_quantity", "The quantity is not a number");
      quantity = quantity * 10 + (c - '0');
    }
  }
  std::string promo;
  if (request.method == "POST") {
    if (std::optional<json::Json> body = requestObject(request); body && (*body)["promo_code"].is_string()) {
      promo = (*body)["promo_code"].get<std::string>();
    }
  }
  return success(json::Json{{"provider", provider},
                            {"territory", request.queryValue("territory")},
                            {"pricing_id", request.queryValue("pricing_id")},
                            {"product_id", request.queryValue("product_id")},
                            {"price", "4.99"},
                            {"currency", "USD"},
                            {"quote_id", "sq-" + crypto::uuidV4()},
                            {"available", true},
                            {"purchase_kind", "one_time"},
                            {"quantity", quantity},
                            {"offer_id", request.queryValue("offer_id")},
                            {"promo_code", promo},
                            {"amount_minor", 499 * quantity},
                            {"currency_minor_digits", 2}});
}

void RenewalRoutes::queueAnswer(Family family, BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(actionOf(family), std::move(answer));
}

json::Json RenewalRoutes::received(Family family) {
  std::lock_guard lock(_mutex);
  return _script.bodies(actionOf(family));
}

}  // namespace korvel::testing::backend
