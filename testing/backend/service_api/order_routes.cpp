#include "testing/backend/service_api/order_routes.h"

#include <filesystem>
#include <string>
#include <utility>

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

long long count(const json::Json& source, const char* key) {
  auto it = source.find(key);
  return it != source.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

bool sharedTier(const json::Json& source) {
  auto it = source.find("vpn_tier");
  return it != source.end() && it->is_string() && it->get<std::string>() == "shared";
}

}  // namespace

OrderRoutes::OrderRoutes(const BackendSettings& settings) {
  const std::filesystem::path path = std::filesystem::path(settings.fixturesDir) / "orders_pending.json";
  if (!std::filesystem::exists(path)) return;
  json::Json body = readJsonFile(path);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) _pending = body["data"];
}

std::optional<BackendAnswer> OrderRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/subscriptions/slots" && request.method == "GET") return seats(request);
  if (request.route == "/orders/create" && request.method == "POST") return create(request, state);
  if (request.route == "/orders/pending" && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    std::lock_guard lock(_mutex);
    ++_pendingReads;
    return success(_pending);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> OrderRoutes::seats(const ReceivedRequest& request) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  ++_slotReads;
  long long quantity = 0;
  long long available = 0;
  for (const json::Json& source : _sources) {
    quantity += count(source, "quantity");
    available += count(source, "available");
  }
  return success(json::Json{{"quantity", quantity}, {"available", available}, {"sources", _sources}});
}

std::optional<BackendAnswer> OrderRoutes::create(const ReceivedRequest& request, ServiceApiState& state) {
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("pricing_id") || !(*body)["pricing_id"].is_string() ||
      body->value("use_subscription_slot", json::Json(false)) != json::Json(true)) {
    return refusal(400, "invalid_order", "A slot order needs a pricing_id and use_subscription_slot");
  }
  std::lock_guard lock(_mutex);
  _orders.push_back(*body);
  if (!_queued.empty()) {
    BackendAnswer queued = std::move(_queued.front());
    _queued.pop_front();
    return queued;
  }
  const bool shared = body->value("vpn_tier", json::Json("personal")) == json::Json("shared");
  for (json::Json& source : _sources) {
    if (sharedTier(source) != shared || count(source, "available") < 1) continue;
    source["available"] = count(source, "available") - 1;
    long long id = 0;
    {
      auto stateLock = lockState(state);
      id = state.nextId(stateLock);
    }
    return success(json::Json{{"invoice_id", "inv-" + std::to_string(id)}, {"service_id", std::to_string(id)}});
  }
  return refusal(409, "no_subscription_slots_available", "No free seat in your subscriptions");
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
  _pending = std::move(orders);
}

int OrderRoutes::pendingReads() {
  std::lock_guard lock(_mutex);
  return _pendingReads;
}

}  // namespace korvel::testing::backend
