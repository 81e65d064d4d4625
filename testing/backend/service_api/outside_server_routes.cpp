/*
 * Lets a test hand out one-time import tokens, and answers the routes that turn such a token into
 * an external service or delete that service again. The entry point picks the operation by route
 * and method and demands a bearer token before either one runs. Tokens and the claim count sit
 * behind the object's own mutex, while the services live in the shared state behind its separate
 * lock. A token has to be issued before a claim can succeed.
 */
#include "testing/backend/service_api/outside_server_routes.h"

namespace korvel::testing::backend {

namespace {

bool isExternal(const json::Json& service) {
  return service.is_object() && service.value("access", std::string()) == "external";
}

}  // namespace

void OutsideServerRoutes::issueBootstrap(const std::string& token, const std::string& location) {
  std::lock_guard lock(_mutex);
  // Issuing a token again replaces its entry, so a used token becomes claimable once more.
  _bootstraps[token] = Bootstrap{location, false};
}

int OutsideServerRoutes::claims() const {
  std::lock_guard lock(_mutex);
  return _claims;
}

std::optional<BackendAnswer> OutsideServerRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/external-servers/claim") {
    // Other methods end here, so a DELETE on this route never reaches remove with "claim" as the
    // id.
    if (request.method != "POST") return std::nullopt;
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return claim(request, state);
  }
  auto id = matchRoute("/external-servers/{}", request.route);
  if (!id || request.method != "DELETE") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  return remove((*id)[0], state);
}

std::optional<BackendAnswer> OutsideServerRoutes::claim(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("bootstrap") || !(*body)["bootstrap"].is_string() ||
      (*body)["bootstrap"].get<std::string>().empty()) {
    return refusal(400, "bootstrap_required", "The import link carries no bootstrap token");
  }
  const std::string token = (*body)["bootstrap"].get<std::string>();
  std::string location;
  {
    std::lock_guard lock(_mutex);
    auto it = _bootstraps.find(token);
    if (it == _bootstraps.end()) return refusal(404, "bootstrap_invalid", "This import link is not valid");
    if (it->second.used) return refusal(409, "bootstrap_used", "This import link was used already");
    // Marked under the same lock as the check, so two concurrent claims cannot both use one token.
    it->second.used = true;
    location = it->second.location;
    ++_claims;
  }
  auto lock = lockState(state);
  const long long serial = state.nextId(lock);
  // The last address part stays within 1 to 254: serial 253 gives 254, serial 254 starts again at
  // 1.
  json::Json service = {
      {"id", "ext-" + std::to_string(serial)},
      {"access", "external"},
      {"location", location},
      {"ipv4", "192.0.2." + std::to_string(1 + serial % 254)},
      {"configuration_version", "1"},
      {"configuration_summary", true},
      {"protocols", json::Json::array()},
  };
  state.services(lock).push_back(service);
  return success(service);
}

std::optional<BackendAnswer> OutsideServerRoutes::remove(const std::string& id, ServiceApiState& state) {
  auto lock = lockState(state);
  json::Json* service = state.service(lock, id);
  if (service == nullptr) return serviceNotFound(id);
  if (!isExternal(*service)) return refusal(409, "not_external_server", "This is not a server of your own");
  json::Json& services = state.services(lock);
  for (auto it = services.begin(); it != services.end(); ++it) {
    // Matches by address, which relies on service pointing into this same array.
    if (&*it == service) {
      services.erase(it);
      break;
    }
  }
  return success(json::Json{{"deleted", true}});
}

}  // namespace korvel::testing::backend
