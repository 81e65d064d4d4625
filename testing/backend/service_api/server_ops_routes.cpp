/*
 * Answers restart, redeploy and reinstall requests from records in the shared state, keyed by
 * service id, and gives tests the calls to steer them. No timer ends a restart: its start second
 * is stored, and the next restart request or restartRunning call that finds the duration over
 * moves it from "restart_running" to "restart_last". Redeploy and reinstall go through
 * restartRunning first, so a restart that is already over does not refuse them. A redeploy also
 * leaves a number of reads that takeRedeployApplyingRead uses up one by one. The records are read
 * and changed under the state's lock.
 */
#include "testing/backend/service_api/server_ops_routes.h"

#include <chrono>

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "server_ops";

// Reads the backend's clock, not the system's, and drops fractions: a restart begun at 100.9 and
// looked at at 120.0 counts as 120 - 100 = 20 seconds old.
long long nowSeconds(const ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

// Gives the object under the key, putting an empty one in place of a missing or non-object value.
// The reference holds only until another member is added to the same parent.
json::Json& member(json::Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_object()) object[key] = json::Json::object();
  return object[key];
}

// Looked up at each check and not stored with the restart, which is why a new duration also counts
// for a restart already running.
long long restartDurationOf(const json::Json& mine) {
  return mine.value("restart_duration_seconds", static_cast<long long>(ServerOpsRoutes::kDefaultRestartDuration.count()));
}

// The status a restart that started at `started` ends with.
json::Json restartEnd(const json::Json& mine, long long elapsed) {
  // The planned end is read when the restart is settled, so setRestartEnd also decides the end of
  // one still running. Without a plan the state is "done".
  json::Json end{{"state", mine.value("restart_end_state", std::string("done"))}, {"elapsed_seconds", elapsed}};
  if (mine.contains("restart_end_error") && mine["restart_end_error"].is_string()) end["error_code"] = mine["restart_end_error"];
  return end;
}

// Moves a restart whose duration has passed from running to its end.
void settleRestart(json::Json& mine, const std::string& id, long long now) {
  json::Json& running = member(mine, "restart_running");
  if (!running.contains(id)) return;
  const long long elapsed = now - running[id].get<long long>();
  // With the start at 100 and a duration of 20, a look at 119 leaves the restart running and one
  // at 120 ends it. A first look at 150 records 50 elapsed seconds, since the end is noted when it
  // is found.
  if (elapsed < restartDurationOf(mine)) return;
  json::Json end = restartEnd(mine, elapsed);
  running.erase(id);
  // `running` is not used past here: adding "restart_last" may move it.
  member(mine, "restart_last")[id] = std::move(end);
}

}  // namespace

std::optional<BackendAnswer> ServerOpsRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/services/reinstall" && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return reinstall(request, state);
  }
  // Other methods get no answer here, and that is decided before the token is checked. The pattern
  // has one "{}", so a match holds exactly one captured id.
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
  const long long now = nowSeconds(state);
  // Settling comes first, so a GET reports the end of a restart whose time is up and a POST may
  // start the next one at once.
  settleRestart(mine, id, now);
  // Both members exist before references are taken: adding one moves the other.
  member(mine, "restart_running");
  member(mine, "restart_last");
  json::Json& running = mine["restart_running"];
  json::Json& last = mine["restart_last"];
  if (request.method == "GET") {
    // The running restart goes before the last one: a new start leaves the earlier end in
    // "restart_last", where it stays hidden until this restart's own end replaces it.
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
  if (restartRunning(lock, state, id)) {
    return refusal(409, "vpn_restart_in_progress", "A restart is running on this server");
  }
  const int applyReads = mine.value("redeploy_apply_reads", ServerOpsRoutes::kDefaultRedeployApplyReads);
  json::Json& counts = member(mine, "redeploys");
  counts[id] = counts.value(id, 0) + 1;
  // Sets the reads left and does not add to them: a second redeploy with 1 read left starts again
  // at the full number.
  member(mine, "redeploy_applying")[id] = applyReads;
  return success(json::Json{{"state", "queued"}});
}

std::optional<BackendAnswer> ServerOpsRoutes::reinstall(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<json::Json> body = requestObject(request);
  // The id must be a non-empty text; a number such as 42 is refused with 422. This is checked
  // before the lock is taken, as it needs nothing from the state.
  if (!body || !body->contains("service_id") || !(*body)["service_id"].is_string() ||
      (*body)["service_id"].get<std::string>().empty()) {
    return refusal(422, "validation_error", "service_id is required");
  }
  const std::string id = (*body)["service_id"].get<std::string>();
  auto lock = lockState(state);
  json::Json* service = state.service(lock, id);
  if (service == nullptr) return serviceNotFound(id);
  if (restartRunning(lock, state, id)) {
    return refusal(409, "vpn_restart_in_progress", "A restart is running on this server");
  }
  (*service)["reinstall_requested"] = true;
  member(state.module(lock, kModule), "reinstalls")[id] = nowSeconds(state);
  return success(json::Json{{"state", "queued"}});
}

// Ends the restart at once with the outcome given, whatever duration or end is planned. It does
// not settle first, so a restart past its duration but not yet looked at also gets this outcome.
// Without a running restart nothing changes.
void ServerOpsRoutes::finishRestart(ServiceApiState& state, const std::string& serviceId, bool succeeded) {
  auto lock = lockState(state);
  json::Json& mine = state.module(lock, kModule);
  json::Json& running = member(mine, "restart_running");
  if (!running.contains(serviceId)) return;
  const long long elapsed = nowSeconds(state) - running[serviceId].get<long long>();
  running.erase(serviceId);
  json::Json done{{"state", succeeded ? "done" : "failed"}, {"elapsed_seconds", elapsed}};
  if (!succeeded) done["error_code"] = "vpn_restart_failed";
  // `running` is not used past here: adding "restart_last" may move it.
  member(mine, "restart_last")[serviceId] = std::move(done);
}

void ServerOpsRoutes::setRestartDuration(ServiceApiState& state, std::chrono::seconds duration) {
  auto lock = lockState(state);
  state.module(lock, kModule)["restart_duration_seconds"] = static_cast<long long>(duration.count());
}

void ServerOpsRoutes::setRestartEnd(ServiceApiState& state, const std::string& endState,
                                    std::optional<std::string> errorCode) {
  auto lock = lockState(state);
  json::Json& mine = state.module(lock, kModule);
  mine["restart_end_state"] = endState;
  if (errorCode) {
    mine["restart_end_error"] = *errorCode;
  } else {
    // Removes the code of an earlier plan, which would otherwise show up in later ends.
    mine.erase("restart_end_error");
  }
}

void ServerOpsRoutes::setRedeployApplyReads(ServiceApiState& state, int reads) {
  auto lock = lockState(state);
  state.module(lock, kModule)["redeploy_apply_reads"] = reads;
}

// Asking can change the state, as a restart whose time is up is moved to its end first. It works
// under the caller's lock, so the answer still holds while the caller acts on it.
bool ServerOpsRoutes::restartRunning(const ServiceApiState::Lock& lock, ServiceApiState& state,
                                     const std::string& serviceId) {
  json::Json& mine = state.module(lock, kModule);
  settleRestart(mine, serviceId, nowSeconds(state));
  return member(mine, "restart_running").contains(serviceId);
}

bool ServerOpsRoutes::takeRedeployApplyingRead(const ServiceApiState::Lock& lock, ServiceApiState& state,
                                               const std::string& serviceId) {
  json::Json& applying = member(state.module(lock, kModule), "redeploy_applying");
  if (!applying.contains(serviceId)) return false;
  const int left = applying[serviceId].get<int>();
  // With 2 stored, two reads answer true (2 to 1, 1 to 0) and the third removes the entry and
  // answers false. A stored 0 or negative number gives false on the first read.
  if (left <= 0) {
    applying.erase(serviceId);
    return false;
  }
  applying[serviceId] = left - 1;
  return true;
}

int ServerOpsRoutes::redeploys(ServiceApiState& state, const std::string& serviceId) {
  auto lock = lockState(state);
  json::Json& counts = member(state.module(lock, kModule), "redeploys");
  return counts.value(serviceId, 0);
}

}  // namespace korvel::testing::backend
