#include "testing/backend/service_api/history_routes.h"

#include <utility>

namespace korvel::testing::backend {

HistoryRoutes::HistoryRoutes()
    : _past(json::Json::array({
          json::Json{{"id", "svc-0901"},
                     {"vpn_tier", "personal"},
                     {"location_name", "Warsaw"},
                     {"country", "PL"},
                     {"flag", "pl"},
                     {"status", "canceled"},
                     {"date_added", "2025-01-10 10:00:00"},
                     {"paid_until", "2025-03-10 10:00:00"},
                     {"date_canceled", "2025-03-12 08:00:00"},
                     {"end_reason", "expired"},
                     {"can_delete", false}},
          json::Json{{"id", "svc-0902"},
                     {"vpn_tier", "shared"},
                     {"location_name", "Madrid"},
                     {"country", "ES"},
                     {"flag", "es"},
                     {"status", "suspended"},
                     {"date_added", "2025-05-01T09:30:00"},
                     {"date_suspended", "2025-06-01T09:30:00"},
                     {"restore_until", "2025-06-15T09:30:00"}},
          json::Json{{"id", "9031"},
                     {"vpn_tier", "personal"},
                     {"location_name", "Frankfurt"},
                     {"country", "DE"},
                     {"flag", "de"},
                     {"status", "pending"},
                     {"date_added", "2026-11-20 12:00:00"},
                     {"can_delete", true},
                     {"pending_order", {{"service_id", "9031"}, {"invoice_id", "inv-9031"}, {"amount", "4.99"},
                                        {"currency", "USD"}, {"term_months", 1}}},
                     {"events", json::Json::array({json::Json{{"at", "2026-11-20 12:00:00"}, {"kind", "created"}}})}},
          json::Json{{"id", "9032"},
                     {"vpn_tier", "personal"},
                     {"label", "Office"},
                     {"location_name", "Helsinki"},
                     {"country", "FI"},
                     {"flag", "fi"},
                     {"ipv4", "203.0.113.32"},
                     {"status", "canceled"},
                     {"date_added", "2026-01-05 08:00:00"},
                     {"paid_until", "2027-01-05 08:00:00"},
                     {"date_canceled", "2026-12-01 10:15:00"},
                     {"end_reason", "canceled_by_customer"},
                     {"can_restore", true},
                     {"events", json::Json::array({json::Json{{"at", "2026-12-01 10:15:00"}, {"kind", "canceled"},
                                                              {"reason", "canceled_by_customer"}},
                                                   json::Json{{"at", "2026-01-05 08:00:00"}, {"kind", "created"}},
                                                   json::Json{{"at", "2026-01-05 08:01:00"}, {"kind", "paid"}}})}},
      })) {}

namespace {

json::Json* pastService(json::Json& past, const std::string& serviceId) {
  for (json::Json& item : past) {
    if (item.is_object() && item.value("id", json::Json("")) == serviceId) return &item;
  }
  return nullptr;
}

}  // namespace

bool HistoryRoutes::deletePending(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  for (auto it = _past.begin(); it != _past.end(); ++it) {
    if (it->is_object() && it->value("id", json::Json("")) == serviceId && it->value("status", json::Json("")) == "pending") {
      _past.erase(it);
      return true;
    }
  }
  return false;
}

bool HistoryRoutes::restore(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  json::Json* item = pastService(_past, serviceId);
  if (item == nullptr || item->value("can_restore", json::Json(false)) != json::Json(true)) return false;
  (*item)["status"] = "active";
  (*item)["can_restore"] = false;
  item->erase("date_canceled");
  item->erase("end_reason");
  return true;
}

bool HistoryRoutes::cancel(const std::string& serviceId) {
  std::lock_guard lock(_mutex);
  json::Json* item = pastService(_past, serviceId);
  if (item == nullptr || item->value("status", json::Json("")) != "suspended") return false;
  (*item)["status"] = "canceled";
  (*item)["end_reason"] = "canceled_by_customer";
  item->erase("restore_until");
  return true;
}

void HistoryRoutes::setData(std::optional<json::Json> data) {
  std::lock_guard lock(_mutex);
  _data = std::move(data);
}

std::vector<std::string> HistoryRoutes::languages() const {
  std::lock_guard lock(_mutex);
  return _languages;
}

std::optional<BackendAnswer> HistoryRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route != "/services/history" || request.method != "GET") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  _languages.push_back(request.queryValue("lang"));
  if (_data) return success(*_data);
  json::Json items = json::Json::array();
  {
    auto stateLock = lockState(state);
    for (const json::Json& service : state.services(stateLock)) {
      if (!service.is_object()) continue;
      json::Json item = {{"id", service.value("id", json::Json(""))},
                         {"status", "active"},
                         {"location_name", service.value("location", json::Json(""))},
                         {"ipv4", service.value("ipv4", json::Json(""))}};
      items.push_back(std::move(item));
    }
  }
  for (const json::Json& past : _past) items.push_back(past);
  return success(std::move(items));
}

}  // namespace korvel::testing::backend
