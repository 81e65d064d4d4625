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
      })) {}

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
