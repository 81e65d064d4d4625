/*
 * Answers the POST actions on one service and the GET for its renewal information, picking the
 * action from the last part of the route. A request passes the route and method checks, then the
 * bearer check, is recorded, and gets a queued answer if there is one; otherwise the action runs.
 * The three POST actions go to the shared history, and cancelling also edits the account's service
 * list.
 */
#include "testing/backend/service_api/billing/service_cancel_routes.h"

#include <utility>

namespace korvel::testing::backend {

std::optional<BackendAnswer> ServiceCancelRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  std::string action;
  std::optional<std::vector<std::string>> captured;
  for (const char* known : {"cancel", "delete-pending", "restore", "renewal-info"}) {
    captured = matchRoute(std::string("/services/{}/") + known, request.route);
    if (captured) {
      action = known;
      break;
    }
  }
  if (!captured) return std::nullopt;
  // GET belongs to renewal-info alone, so either one without the other is left to the next module;
  // the line after turns away methods such as PUT on the three actions.
  if ((action == "renewal-info") != (request.method == "GET")) return std::nullopt;
  if (action != "renewal-info" && request.method != "POST") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  const std::string& id = captured->front();
  const std::optional<json::Json> body = requestObject(request);

  std::lock_guard lock(_mutex);
  _script.record(action, body ? *body : json::Json());
  // A queued answer ends the request here: its body is already recorded, but neither the history
  // nor the service list changes.
  if (std::optional<BackendAnswer> queued = _script.take(action)) return queued;
  if (action == "cancel") {
    _history.cancel(id);
    // The state's lock is taken while _mutex is held, so code holding the state's lock must not
    // call this module.
    auto stateLock = lockState(state);
    json::Json& services = state.services(stateLock);
    if (services.is_array()) {
      for (auto it = services.begin(); it != services.end(); ++it) {
        if (memberIdText(*it) == id) {
          // Erasing invalidates the iterator, so the loop has to stop here; an id that is not in
          // the list still gets the success answer.
          services.erase(it);
          break;
        }
      }
    }
    return BackendAnswer{200, json::Json{{"status", "success"}, {"message", "The service was cancelled"}}};
  }
  if (action == "delete-pending") {
    _history.deletePending(id);
    return BackendAnswer{200, json::Json{{"status", "success"}, {"message", "The pending order was deleted"}}};
  }
  if (action == "restore") {
    _history.restore(id);
    return BackendAnswer{200, json::Json{{"status", "success"}}};
  }
  if (auto it = _renewalInfo.find(id); it != _renewalInfo.end()) return success(it->second);
  return success(json::Json{{"service_id", id}, {"term_months", 1}, {"can_renew", true}});
}

void ServiceCancelRoutes::queueAnswer(const std::string& action, BackendAnswer answer) {
  std::lock_guard lock(_mutex);
  _script.queue(action, std::move(answer));
}

void ServiceCancelRoutes::setRenewalInfo(const std::string& serviceId, json::Json info) {
  std::lock_guard lock(_mutex);
  _renewalInfo[serviceId] = std::move(info);
}

json::Json ServiceCancelRoutes::bodies(const std::string& action) {
  std::lock_guard lock(_mutex);
  return _script.bodies(action);
}

}  // namespace korvel::testing::backend
