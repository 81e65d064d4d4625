/*
 * Answers the recurring subscription routes from a JSON array kept in memory, which requests and
 * test controls change under one mutex. A matched request is checked for a bearer token, then met
 * by a queued answer if there is one, and otherwise by the subscription's own state. Payment goes
 * round through the shared order book: an action opens an order and hands out its page, and a
 * later list request finds the paid order and moves the subscription on. Where both locks are
 * needed, _mutex is taken first and the state lock second.
 */
#include "testing/backend/service_api/billing/recurring_routes.h"

#include <utility>

#include "testing/backend/service_api/order_book.h"

namespace korvel::testing::backend {

namespace {

// Each word is both the last part of a route and the key for queued answers and recorded bodies.
// act treats whatever it does not name as "quantity", so a new word here needs its own branch
// there.
constexpr const char* kActions[] = {"resubscribe", "resume", "cancel", "checkout", "quantity"};

// The loopback payment page of a new order of the kind for the subscription.
std::string payLink(const ReceivedRequest& request, ServiceApiState& state, const json::Json& subscription,
                    const std::string& kind) {
  std::string host = request.header("Host");
  if (host.empty()) host = "127.0.0.1";
  auto lock = lockState(state);
  OrderBook book(state, lock);
  // The order pays for the subscription's own service: paying it adds no service.
  json::Json body{{"recurring_id", subscription.value("id", json::Json())},
                  {"currency", subscription.value("currency", json::Json("USD"))},
                  {"subscription", true}};
  if (auto it = subscription.find("service_id"); it != subscription.end() && (it->is_string() || it->is_number_integer())) {
    body["service_id"] = idText(*it);
  }
  const OrderBook::Created made = book.create("", body, kind);
  return OrderBook::paymentUrl(host, made.order.value("invoice_id", std::string()));
}

// Settles what the loopback payment page paid: a paid "recurring_checkout" order of a
// subscription makes it "active" (its authorisation no longer awaited), a paid "rebind"
// order finishes its rebind.
void settlePaidOrders(ServiceApiState& state, json::Json& subscriptions) {
  auto lock = lockState(state);
  OrderBook book(state, lock);
  for (const json::Json& order : book.all()) {
    // Settled orders are not marked, so each settling walks all of them again. The checks on
    // "pending" and "started" below keep an old paid order from, say, making a canceled
    // subscription active.
    if (order.value("status", std::string()) != "paid") continue;
    const std::string kind = order.value("kind", std::string());
    const json::Json& body = order.contains("body") ? order["body"] : json::Json();
    if (!body.is_object() || !body.contains("recurring_id")) continue;
    const std::string recurringId = idText(body["recurring_id"]);
    for (json::Json& s : subscriptions) {
      if (memberIdText(s) != recurringId) continue;
      if (kind == "recurring_checkout" && s.value("status", std::string()) == "pending") {
        s["status"] = "active";
        s["awaiting_confirmation"] = false;
      }
      if (kind == "rebind" && s.value("resubscribe_state", std::string()) == "started") {
        s["resubscribe_state"] = "done";
        s["resubscribe_required"] = false;
      }
    }
  }
}

}  // namespace

// The total is 1 x 4.99; because "unit_amount" is a number, the quantity action can work it out
// anew.
RecurringRoutes::RecurringRoutes(const StoryDates& story)
    : _subscriptions(json::Json::array({json::Json{{"id", 3001},
                                                   {"reference", "KV-3001"},
                                                   {"provider", "stripe"},
                                                   {"payment_method", "stripe_card"},
                                                   {"status", "active"},
                                                   {"term_months", 1},
                                                   {"quantity", 1},
                                                   {"unit_amount", 4.99},
                                                   {"total_amount", 4.99},
                                                   {"currency", "USD"},
                                                   {"current_period_end", story.at(23, "T10:00:00Z")},
                                                   {"cancel_at_period_end", false},
                                                   {"service_id", "1002"},
                                                   {"service_ids", json::Json::array({"1002"})},
                                                   {"used_slots", 1},
                                                   {"free_slots", 0},
                                                   {"can_resume", false},
                                                   {"can_change_quantity", true},
                                                   {"can_cancel", true},
                                                   {"managed_by", "gateway"},
                                                   {"vpn_tier", "personal"}}})) {}

std::optional<BackendAnswer> RecurringRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/subscriptions/recurring" && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    std::lock_guard lock(_mutex);
    // A queued answer returns before the settling, so paid orders wait for the next list request
    // that is not scripted. List requests are not recorded, unlike the POST actions.
    if (auto answer = _script.take("list")) return answer;
    settlePaidOrders(state, _subscriptions);
    return success(json::Json{{"subscriptions", _subscriptions}});
  }
  if (request.method != "POST") return std::nullopt;
  for (const char* action : kActions) {
    // For "/subscriptions/recurring/3001/resume" the "resume" pattern captures "3001". The token
    // is checked after a match, so other routes return nothing instead of a refusal.
    auto captured = matchRoute(std::string("/subscriptions/recurring/{}/") + action, request.route);
    if (!captured) continue;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return act(request, state, captured->front(), action);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> RecurringRoutes::act(const ReceivedRequest& request, ServiceApiState& state,
                                                  const std::string& id, const std::string& action) {
  const std::optional<json::Json> body = requestObject(request);
  std::lock_guard lock(_mutex);
  // Recorded before the queued answer and the id lookup, so bodies also shows requests that were
  // scripted or refused with 404.
  _script.record(action, body ? *body : json::Json());
  if (auto answer = _script.take(action)) return answer;
  json::Json* subscription = nullptr;
  // With a repeated id the last entry wins. The pointer stays valid because _mutex is held and the
  // array is not resized before the answer is made.
  for (json::Json& s : _subscriptions) {
    if (memberIdText(s) == id) subscription = &s;
  }
  if (subscription == nullptr) return refusal(404, "subscription_not_found", "No such subscription");
  if (action == "resubscribe") {
    (*subscription)["resubscribe_state"] = "started";
    return success(json::Json{{"redirect_url", payLink(request, state, *subscription, "rebind")}});
  }
  if (action == "resume") {
    (*subscription)["status"] = "active";
    return success(json::Json{{"status", "resumed"}});
  }
  if (action == "cancel") {
    (*subscription)["status"] = "canceled";
    if (body && body->contains("reason")) (*subscription)["cancel_reason"] = (*body)["reason"];
    if (body && body->contains("comment")) (*subscription)["cancel_comment"] = (*body)["comment"];
    return success(*subscription);
  }
  if (action == "checkout") {
    return success(json::Json{{"payment_url", payLink(request, state, *subscription, "recurring_checkout")}});
  }
  // quantity
  auto quantity = body ? body->find("quantity") : json::Json::const_iterator{};
  // The missing body must be tested first: without one, quantity is an empty iterator that may not
  // be compared or read. 20 passes, 0 and 21 are refused, and so is 2.0, which is not stored as an
  // integer.
  if (!body || quantity == body->end() || !quantity->is_number_integer() || quantity->get<long long>() < 1 ||
      quantity->get<long long>() > 20) {
    return refusal(400, "invalid_quantity", "The quantity must be a whole number from 1 to 20");
  }
  (*subscription)["quantity"] = *quantity;
  // Three at 4.99 give about 14.97; the product is not rounded. Without a numeric unit price the
  // old total stays.
  if (auto unit = subscription->find("unit_amount"); unit != subscription->end() && unit->is_number()) {
    (*subscription)["total_amount"] = unit->get<double>() * quantity->get<double>();
  }
  return success(json::Json{{"status", "updated"}});
}

// Anything but an array becomes an empty list, since the loops and the list answer count on an
// array.
void RecurringRoutes::setSubscriptions(json::Json subscriptions) {
  std::lock_guard lock(_mutex);
  _subscriptions = subscriptions.is_array() ? std::move(subscriptions) : json::Json::array();
}

// A copy as it stands: orders paid since the last settling do not show in it.
json::Json RecurringRoutes::subscriptions() {
  std::lock_guard lock(_mutex);
  return _subscriptions;
}

void RecurringRoutes::queueAnswer(const std::string& action, BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(action, std::move(answer));
}

json::Json RecurringRoutes::bodies(const std::string& action) {
  std::lock_guard lock(_mutex);
  return _script.bodies(action);
}

}  // namespace korvel::testing::backend
