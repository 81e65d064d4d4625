#pragma once

// ServiceCancelRoutes: cancelling, restoring and the renewal information of one service of
// the account, in the test backend's shared state.
//
//   POST /services/{id}/cancel          takes the service off the account's services;
//                                       {"status": "success", "message": "The service was cancelled"}
//   POST /services/{id}/delete-pending  deletes the service's unpaid order;
//                                       {"status": "success", "message": "The pending order was deleted"}
//   POST /services/{id}/restore         {"status": "success"}
//   GET  /services/{id}/renewal-info    {"service_id", "term_months", "can_renew"} or what a test set
//
// Each action is also told to the history (HistoryRoutes), so the history shows what it did
// to a past service. The cancellation of service 1101 is also a fixture (routes.json), which is answered first.
// Every route wants a bearer token. Test controls queue answers for an action ("cancel",
// "delete-pending", "restore", "renewal-info") that come before anything else, set a
// service's renewal information, and give back the bodies received.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/history_routes.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ServiceCancelRoutes final : public ServiceApiModule {
 public:
  explicit ServiceCancelRoutes(HistoryRoutes& history) : _history(history) {}

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The next request of the action is answered with this instead.
  void queueAnswer(const std::string& action, BackendAnswer answer);
  // The "data" of the service's renewal information.
  void setRenewalInfo(const std::string& serviceId, json::Json info);
  // The bodies received for the action (null for a request without one), in order.
  json::Json bodies(const std::string& action);

 private:
  HistoryRoutes& _history;
  std::mutex _mutex;  // guards what follows
  RouteScript _script;
  std::map<std::string, json::Json> _renewalInfo;
};

}  // namespace korvel::testing::backend
