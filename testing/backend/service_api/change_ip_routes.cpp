/*
 * Answers the change-ip call by writing a made-up address into the service's shared record and
 * remembering when that happened. A request passes the token check, then, under the state lock,
 * the service lookup, the check for a running restart and the cooldown; the first that fails
 * decides the answer. Refusals leave the stored time alone, so they do not lengthen the wait.
 */
#include "testing/backend/service_api/change_ip_routes.h"

#include <string>

#include "testing/backend/service_api/server_ops_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "change_ip";

long long nowSeconds(const ServiceApiState& state) {
  return std::chrono::duration_cast<std::chrono::seconds>(state.clock().wallNow().time_since_epoch()).count();
}

// A new address from the documentation range, different for every change.
std::string addressFor(long long serial) {
  // For serials from zero up the last octet stays within 1 to 254: 253 gives 254, and 254 starts
  // again at 1.
  return "198.51.100." + std::to_string(1 + serial % 254);
}

}  // namespace

void ChangeIpRoutes::setCooldown(std::chrono::seconds cooldown) {
  std::lock_guard lock(_mutex);
  _cooldown = cooldown;
}

int ChangeIpRoutes::changes() const {
  std::lock_guard lock(_mutex);
  return _changes;
}

std::optional<BackendAnswer> ChangeIpRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  auto id = matchRoute("/services/{}/change-ip", request.route);
  if (!id || request.method != "POST") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  const std::string& serviceId = (*id)[0];
  long long cooldown = 0;
  {
    std::lock_guard lock(_mutex);
    cooldown = _cooldown.count();
  }
  auto lock = lockState(state);
  json::Json* service = state.service(lock, serviceId);
  if (service == nullptr) return serviceNotFound(serviceId);
  if (ServerOpsRoutes::restartRunning(lock, state, serviceId)) {
    return refusal(409, "vpn_restart_in_progress", "A restart is running on this server");
  }
  json::Json& mine = state.module(lock, kModule);
  const long long now = nowSeconds(state);
  if (mine.contains(serviceId)) {
    // With a change at 1000 and a cooldown of 600, a call at 1200 must wait 400 and one at 1600
    // passes.
    const long long wait = mine[serviceId]["changed_at"].get<long long>() + cooldown - now;
    if (wait > 0) {
      BackendAnswer refused = refusal(409, "change_ip_too_soon", "The IP address was changed a moment ago");
      refused.body["retry_after_seconds"] = wait;
      refused.headers.emplace_back("Retry-After", std::to_string(wait));
      return refused;
    }
  }
  const std::string address = addressFor(state.nextId(lock));
  (*service)["ipv4"] = address;
  mine[serviceId] = json::Json{{"changed_at", now}, {"ipv4", address}};
  {
    // Taken inside the state lock; code that holds _mutex must not then take the state lock, or
    // the two could deadlock.
    std::lock_guard counting(_mutex);
    ++_changes;
  }
  return success(json::Json{{"ipv4", address}});
}

}  // namespace korvel::testing::backend
