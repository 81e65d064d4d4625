/*
 * Keeps the orders as a JSON array in the shared state and moves them from pending to paid or
 * dismissed. An OrderBook is a short-lived view holding references to the state, the caller's lock
 * and the record, so it must not outlive them. create appends orders, find locates them for the
 * later changes, and markPaid also carries the result into the account's services. Those changes
 * start from "pending", so settling an order twice returns false the second time and extends
 * nothing.
 */
#include "testing/backend/service_api/order_book.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "lib/time/civil_time.h"
#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

// Integers are turned into text, so an id given as 42 equals one given as "42". Null, booleans and
// other types give the fallback.
std::string textOf(const json::Json& object, const char* key, const std::string& fallback = {}) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return fallback;
}

long long integerOf(const json::Json& object, const char* key, long long fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

// The month must be 1 to 12, as it indexes the table. February has 29 days in 2024 and 2000 but 28
// in 1900.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string OrderBook::paidUntilOf(const json::Json& service) {
  const std::string paid = textOf(service, "paid_until");
  return paid.empty() ? textOf(service, "date_renews") : paid;
}

std::string OrderBook::paidUntilAfter(const std::string& paidUntil, int months, time::WallTime now) {
  const time::MicroTime present = time::toMicroTime(now);
  // Empty or unreadable text counts from the present, which markPaid uses for a restored service
  // by passing "".
  time::MicroTime from = time::parseIso8601(paidUntil).value_or(present);
  if (from < present) from = present;
  time::CivilTime civil = time::toCivil(from);
  // Months are counted from zero so that division carries the year: November plus 3 gives 10 + 3 =
  // 13, which is one year on and month 13 % 12 + 1 = 2, February. A negative term counts as 0.
  const int monthIndex = civil.month - 1 + std::max(months, 0);
  civil.year += monthIndex / 12;
  civil.month = monthIndex % 12 + 1;
  // The day is cut last, because the length of February depends on the new year: January 31, 2025
  // plus one month becomes February 28.
  civil.day = std::min(civil.day, daysInMonth(civil.year, civil.month));
  return time::formatIso8601(time::fromCivil(civil).value_or(from));
}

OrderBook::OrderBook(ServiceApiState& state, const ServiceApiState::Lock& lock)
    : _state(state), _lock(lock), _record(state.module(lock, "order_book")) {
  // The array is made here so that the other methods can use "orders" without checking for it.
  if (!_record.contains("orders")) _record["orders"] = json::Json::array();
}

OrderBook::Created OrderBook::create(const std::string& idempotencyKey, const json::Json& body, const std::string& kind) {
  if (!idempotencyKey.empty()) {
    for (const json::Json& order : _record["orders"]) {
      // Orders of every status are compared, so the key of a paid or dismissed order still answers
      // that order. The kind is not compared.
      if (textOf(order, "idempotency_key") != idempotencyKey) continue;
      if (order["body"] == body) return Created{.order = order, .reused = true};
      return Created{.keyConflict = true};
    }
  }
  // Ids are drawn after the key check, so a repeated or conflicting request uses up none.
  const std::string invoice = std::to_string(_state.nextId(_lock));
  const std::string service = std::to_string(_state.nextId(_lock));
  const bool subscription = body.value("subscribe", json::Json(false)) == json::Json(true);
  const std::string tier = textOf(body, "vpn_tier", "personal");
  const long long quantity = integerOf(body, "quantity", 1);
  const time::WallTime now = _state.clock().wallNow();
  json::Json order{
      {"invoice_id", invoice},
      {"service_id", service},
      {"status", "pending"},
      {"idempotency_key", idempotencyKey},
      {"body", body},
      {"kind", kind},
      {"pricing_id", textOf(body, "pricing_id")},
      {"payment_method", textOf(body, "payment_method")},
      {"amount", "9.99"},
      {"currency", textOf(body, "currency", "USD")},
      {"group_id", textOf(body, "group_id")},
      {"location", textOf(body, "group_id")},
      {"subscription", subscription},
      {"quantity", quantity},
      {"vpn_tier", tier},
      {"date_billed", time::formatIso8601(now)},
  };
  // An order for a service named in the body takes that id, and the one drawn above stays unused.
  if (body.contains("service_id")) order["service_id"] = textOf(body, "service_id");
  _record["orders"].push_back(order);
  // The caller gets a separate copy; to change the stored order, go through find.
  return Created{.order = std::move(order)};
}

// The pointer leads into the orders array, so do not keep it across a create, which may move the
// elements.
json::Json* OrderBook::find(const std::string& invoiceId) {
  for (json::Json& order : _record["orders"]) {
    if (textOf(order, "invoice_id") == invoiceId) return &order;
  }
  return nullptr;
}

bool OrderBook::markPaid(const std::string& invoiceId) {
  json::Json* order = find(invoiceId);
  if (order == nullptr || textOf(*order, "status") != "pending") return false;
  (*order)["status"] = "paid";
  (*order).erase("last_failure");
  const std::string service = textOf(*order, "service_id");
  const std::string kind = textOf(*order, "kind");
  // When the service exists and the kind is neither "renewal" nor "subscribe", none of the
  // branches applies: the order becomes paid and the service stays as it is.
  if (json::Json* existing = _state.service(_lock, service); existing != nullptr && (kind == "renewal" || kind == "subscribe")) {
    // create writes no "term_months", so the term is one month unless a caller has added it to the
    // stored order.
    const long long months = integerOf(*order, "term_months", 1);
    const std::string next = paidUntilAfter(paidUntilOf(*existing), static_cast<int>(months), _state.clock().wallNow());
    (*existing)["paid_until"] = next;
    (*existing)["date_renews"] = next.substr(0, 10);
    (*existing)["status"] = "active";
    if (kind == "subscribe") (*existing)["auto_renew"] = true;
  } else if (existing == nullptr && order->contains("restores")) {
    // A copy is taken, so the order keeps its "restores" record after the service moves into the
    // list.
    json::Json restored = (*order)["restores"];
    const long long months = integerOf(*order, "term_months", 1);
    const std::string next = paidUntilAfter("", static_cast<int>(months), _state.clock().wallNow());
    restored["paid_until"] = next;
    // The first ten characters are the date part: "2025-02-28T09:00:00Z" gives "2025-02-28".
    restored["date_renews"] = next.substr(0, 10);
    restored["status"] = "active";
    _state.services(_lock).push_back(std::move(restored));
  } else if (existing == nullptr) {
    // This service gets no paid-until date, so paidUntilOf returns empty text for it and a first
    // renewal counts from now.
    _state.services(_lock).push_back(json::Json{{"id", service},
                                                {"location", textOf(*order, "location")},
                                                {"status", "active"},
                                                {"pricing_id", textOf(*order, "pricing_id")},
                                                {"invoice_id", invoiceId}});
  }
  return true;
}

// The status stays "pending", so the order can still be paid. A second failure replaces the first,
// and markPaid removes it.
bool OrderBook::markFailed(const std::string& invoiceId, const std::string& reason) {
  json::Json* order = find(invoiceId);
  if (order == nullptr || textOf(*order, "status") != "pending") return false;
  (*order)["last_failure"] = json::Json{{"reason", reason}, {"detail_reason", reason}};
  return true;
}

bool OrderBook::dismiss(const std::string& invoiceId) {
  json::Json* order = find(invoiceId);
  if (order == nullptr || textOf(*order, "status") != "pending") return false;
  (*order)["status"] = "dismissed";
  return true;
}

json::Json OrderBook::pendingList() const {
  json::Json list = json::Json::array();
  for (const json::Json& order : _record["orders"]) {
    if (textOf(order, "status") != "pending") continue;
    // Fields are picked by name, which keeps the idempotency key, the received body and the kind
    // out of the answer.
    json::Json entry{{"invoice_id", order["invoice_id"]},     {"service_id", order["service_id"]},
                     {"pricing_id", order["pricing_id"]},     {"amount", order["amount"]},
                     {"currency", order["currency"]},         {"location", order["location"]},
                     {"group_id", order["group_id"]},         {"date_billed", order["date_billed"]},
                     {"subscription", order["subscription"]}, {"quantity", order["quantity"]},
                     {"vpn_tier", order["vpn_tier"]}};
    if (order.contains("last_failure")) entry["last_failure"] = order["last_failure"];
    list.push_back(std::move(entry));
  }
  return list;
}

// This is the live array, not a copy: read it while the state lock is held.
const json::Json& OrderBook::all() const { return _record["orders"]; }

std::string OrderBook::paymentUrl(const std::string& host, const std::string& invoiceId) {
  return "https://" + host + "/pay/" + invoiceId;
}

}  // namespace korvel::testing::backend
