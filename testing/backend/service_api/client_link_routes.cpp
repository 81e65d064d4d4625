/*
 * Keeps a link record and a guest lock per service in the shared state and answers the client's
 * calls from them. Link calls go through linkOf, which makes a missing record, and shown adds the
 * addresses to a copy on the way out. What a test sets for paid-only services and extra members
 * lives in the object itself under _mutex, which may be taken while the state lock is held, never
 * the other way round.
 */
#include "testing/backend/service_api/client_link_routes.h"

#include <utility>
#include <vector>

namespace korvel::testing::backend {

namespace {

constexpr const char* kSubHost = "https://sub.korvel.test/s/";

// The reference points into the shared state, so the caller must hold the state lock for as long
// as it uses it.
json::Json& linksOf(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, ClientLinkRoutes::kModule);
  if (!mine.contains("links")) mine["links"] = json::Json::object();
  return mine["links"];
}

json::Json newLink(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& serviceId,
                   long long version) {
  // With a next id of 7 the first link gets rl-7-v1; a rotation that draws 8 gets rl-8-v2.
  const std::string token = "rl-" + std::to_string(state.nextId(lock)) + "-v" + std::to_string(version);
  return json::Json{{"token", token},
                    {"token_version", version},
                    {"hwid_limit", ClientLinkRoutes::kDeviceLimit},
                    {"devices", json::Json::array()},
                    {"service_id", serviceId}};
}

// The link record of a service, made on first use.
json::Json& linkOf(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& serviceId) {
  json::Json& links = linksOf(state, lock);
  if (!links.contains(serviceId)) links[serviceId] = newLink(state, lock, serviceId, 1);
  return links[serviceId];
}

// The link as the API shows it.
json::Json shown(const json::Json& link) {
  const std::string url = kSubHost + link["token"].get<std::string>();
  // The additions go into a copy, so the stored record keeps no addresses and hwid_used is counted
  // afresh for each answer.
  json::Json data = link;
  data["rire_url"] = url;
  data["rire_deeplink"] = "rire://add/" + url;
  data["sub_url"] = url + "/raw";
  data["hwid_used"] = link["devices"].size();
  return data;
}

}  // namespace

void ClientLinkRoutes::setPaidOnly(const std::string& serviceId, bool paidOnly) {
  std::lock_guard lock(_mutex);
  if (paidOnly) {
    _paidOnly.insert(serviceId);
  } else {
    _paidOnly.erase(serviceId);
  }
}

void ClientLinkRoutes::addDevice(ServiceApiState& state, const std::string& serviceId, long long deviceId,
                                 json::Json device) {
  json::Json entry{{"id", deviceId},
                   {"device_os", "Android"},
                   {"os_version", "14"},
                   {"device_model", "Pixel 8"},
                   {"last_seen_at", state.story().at(-5, "T10:00:00Z")}};
  // Members of device win over the defaults, even over the id passed as deviceId. The list is not
  // held to kDeviceLimit, so hwid_used may exceed hwid_limit.
  entry.update(device);
  auto lock = lockState(state);
  linkOf(state, lock, serviceId)["devices"].push_back(std::move(entry));
}

void ClientLinkRoutes::setLinkExtras(const std::string& serviceId, json::Json extras) {
  std::lock_guard lock(_mutex);
  _extras[serviceId] = std::move(extras);
}

json::Json ClientLinkRoutes::withExtras(const std::string& serviceId, json::Json data) const {
  std::lock_guard lock(_mutex);
  // Extras replace members of the same name, in this answer only; the stored link is unchanged.
  if (auto it = _extras.find(serviceId); it != _extras.end()) data.update(it->second);
  return data;
}

bool ClientLinkRoutes::paidOnly(const std::string& serviceId, const json::Json& service) const {
  // A free tier decides by itself: setPaidOnly with false does not lift it.
  if (service.value("vpn_tier", std::string()) == "free") return true;
  std::lock_guard lock(_mutex);
  return _paidOnly.contains(serviceId);
}

std::optional<BackendAnswer> ClientLinkRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<std::vector<std::string>> read = matchRoute("/services/{}/sub-link", request.route);
  std::optional<std::vector<std::string>> rotate = matchRoute("/services/{}/sub-link/rotate", request.route);
  std::optional<std::vector<std::string>> device = matchRoute("/services/{}/sub-link/devices/{}", request.route);
  std::optional<std::vector<std::string>> lockRoute = matchRoute("/services/{}/guest-protocol-lock", request.route);
  // The method must fit the pattern here, since the branches below look only at which pattern
  // matched.
  const bool known = (read && request.method == "GET") || (rotate && request.method == "POST") ||
                     (device && request.method == "DELETE") || (lockRoute && request.method == "POST");
  if (!known) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  const std::string serviceId = (read ? *read : rotate ? *rotate : device ? *device : *lockRoute)[0];

  if (lockRoute) {
    const std::optional<json::Json> body = requestObject(request);
    auto lock = lockState(state);
    const json::Json* service = state.service(lock, serviceId);
    if (service == nullptr) return serviceNotFound(serviceId);
    // A service without an access member counts as owned. Ownership is checked before the body, so
    // a guest gets 403 even when locked is missing.
    if (service->value("access", std::string("owner")) != "owner") {
      return refusal(403, "not_service_owner", "Only the owner of the service sets its guests' protocol");
    }
    if (!body || !body->contains("locked") || !(*body)["locked"].is_boolean()) {
      return refusal(400, "locked_required", "Say whether the guests' protocol is locked");
    }
    const bool locked = (*body)["locked"].get<bool>();
    json::Json& mine = state.module(lock, kModule);
    mine["guest_locks"][serviceId] = locked;
    return success(json::Json{{"locked", locked}});
  }

  auto lock = lockState(state);
  const json::Json* service = state.service(lock, serviceId);
  if (service == nullptr) return serviceNotFound(serviceId);
  if (read) {
    // Refused before linkOf runs, so a refused read makes no link record.
    if (paidOnly(serviceId, *service)) {
      return refusal(403, "sub_link_paid_only", "The outside client link comes with a paid service");
    }
    return success(withExtras(serviceId, shown(linkOf(state, lock, serviceId))));
  }
  if (rotate) {
    // A service without a link first gets one of version 1 here, so its first rotation answers
    // version 2.
    const long long version = linkOf(state, lock, serviceId)["token_version"].get<long long>() + 1;
    json::Json& link = linksOf(state, lock)[serviceId];
    // The whole record is replaced, which empties the device list; link still names the stored
    // entry, so the answer shows the new token.
    link = newLink(state, lock, serviceId, version);
    return success(withExtras(serviceId, shown(link)));
  }
  json::Json& devices = linkOf(state, lock, serviceId)["devices"];
  const std::string& deviceId = (*device)[1];
  for (auto it = devices.begin(); it != devices.end(); ++it) {
    // Ids are compared as text, so 07 does not match 7. Returning right after the erase keeps the
    // loop off the invalidated iterator; of devices sharing an id only the first goes.
    if (std::to_string((*it)["id"].get<long long>()) == deviceId) {
      devices.erase(it);
      return success(json::Json{{"removed", true}});
    }
  }
  return refusal(404, "device_not_found", "No such device on this link");
}

}  // namespace korvel::testing::backend
