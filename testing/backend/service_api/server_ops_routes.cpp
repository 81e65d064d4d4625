#include "testing/backend/service_api/server_ops_routes.h"

#include <chrono>

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "server_ops";

long long nowSeconds(const ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

json::Json& member(json::Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_object()) object[key] = json::Json::object();
  return object[key];
}

}  // namespace

std::optional<BackendAnswer> ServerOpsRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/services/reinstall" && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return reinstall(request, state);
  }
  if (auto id = matchRoute("/services/{}/restart", request.route)) {
    if (request.method != "POST" && request.method != "GET") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return restart(request, state, (*id)[0]);
  }
  if (auto id = matchRoute("/services/{}/redeploy", request.route); id && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return redeploy(state, (*id)[0]);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> ServerOpsRoutes::restart(const ReceivedRequest& request, ServiceApiState& state,
                                                      const std::string& id) {
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& mine = state.module(lock, kModule);
  // Both members exist before references are taken: adding one moves the other.
  member(mine, "restart_running");
  member(mine, "restart_last");
  json::Json& running = mine["restart_running"];
  json::Json& last = mine["restart_last"];
  const long long now = nowSeconds(state);
  if (request.method == "GET") {
    if (running.contains(id)) {
      return success(json::Json{{"state", "in_progress"}, {"elapsed_seconds", now - running[id].get<long long>()}});
    }
    if (last.contains(id)) return success(last[id]);
    return success(json::Json{{"state", "idle"}});
  }
  if (running.contains(id)) return refusal(409, "vpn_restart_in_progress", "A restart is already running");
  running[id] = now;
  return success(json::Json{{"state", "in_progress"}});
}

std::optional<BackendAnswer> ServerOpsRoutes::redeploy(ServiceApiState& state, const std::string& id) {
  auto lock = lockState(state);
  if (state.service(lock, id) == nullptr) return serviceNotFound(id);
  json::Json& mine = state.module(lock, kModule);
  if (member(mine, "restart_running").contains(id)) {
    return refusal(409, "vpn_restart_in_progress", "A restart is running on this server");
  }
  json::Json& counts = member(mine, "redeploys");
  counts[id] = counts.value(id, 0) + 1;
  return success(json::Json{{"state", "queued"}});
}

std::optional<BackendAnswer> ServerOpsRoutes::reinstall(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("service_id") || !(*body)["service_id"].is_string() ||
      (*body)["service_id"].get<std::string>().empty()) {
    return refusal(422, "validation_error", "service_id is required");
  }
  const std::string id = (*body)["service_id"].get<std::string>();
  auto lock = lockState(state);
  json::Json* service = state.service(lock, id);
  if (service == nullptr) return serviceNotFound(id);
  if (member(state.module(lock, kModule), "restart_running").contains(id)) {
    return refusal(409, "vpn_restart_in_progress", "A restart is running on this server");
  }
  (*service)["reinstall_requested"] = true;
  member(state.module(lock, kModule), "reinstalls")[id] = nowSeconds(state);
  return success(json::Json{{"state", "queued"}});
}

void ServerOpsRoutes::finishRestart(ServiceApiState& state, const std::string& serviceId, bool succeeded) {
  auto lock = lockState(state);
  json::Json& mine = state.module(lock, kModule);
  json::Json& running = member(mine, "restart_running");
  if (!running.contains(serviceId)) return;
  const long long elapsed = nowSeconds(state) - running[serviceId].get<long long>();
  running.erase(serviceId);
  json::Json done{{"state", succeeded ? "completed" : "failed"}, {"elapsed_seconds", elapsed}};
  if (!succeeded) done["error_code"] = "vpn_restart_failed";
  // `running` is not used past here: adding "restart_last" may move it.
  member(mine, "restart_last")[serviceId] = std::move(done);
}

int ServerOpsRoutes::redeploys(ServiceApiState& state, const std::string& serviceId) {
  auto lock = lockState(state);
  json::Json& counts = member(state.module(lock, kModule), "redeploys");
  return counts.value(serviceId, 0);
}

}  // namespace korvel::testing::backend
