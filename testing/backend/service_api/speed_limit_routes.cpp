/*
 * Keeps the speed limits of given shares and works out which one is in force. Records lie in the
 * shared state under the share id as text, while the shares belong to the sharing module, which is
 * asked first whether the share exists. A PUT is checked by `limitOf`, stored, spread by `apply`
 * to the devices and both share lists, and answered from the updated record. Helpers return
 * references into the shared state, so the lock must be held until the answer is built.
 */
#include "testing/backend/service_api/speed_limit_routes.h"

#include <utility>

#include "lib/json/value_text.h"
#include "testing/backend/service_api/sharing_routes.h"

namespace korvel::testing::backend {

namespace {

// A share id may be stored as text or as another JSON value; it is brought to text to compare it
// with the route's id.
std::string idText(const json::Json& value) { return value.is_string() ? value.get<std::string>() : json::valueText(value); }

json::Json* givenShare(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& shareId) {
  json::Json& sharing = state.module(lock, SharingRoutes::kModule);
  if (!sharing.contains("shares")) return nullptr;
  for (json::Json& share : sharing["shares"]) {
    if (idText(share["id"]) == shareId) return &share;
  }
  return nullptr;
}

// The share's record, made with an unlimited guests' limit and no devices.
json::Json& limitsOf(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& shareId) {
  // Makes the record on first use without asking whether the share is given, so the test controls
  // may prepare one before the share is listed.
  json::Json& all = state.module(lock, SpeedLimitRoutes::kModule);
  if (!all.contains(shareId)) {
    all[shareId] = {{"available", true},
                    {"guest", {{"speed_limit", {{"mode", "unlimited"}}}}},
                    {"devices", json::Json::array()},
                    {"unavailable", false}};
  }
  return all[shareId];
}

bool validValue(const json::Json& value) {
  // Null passes as a direction without a limit. Both ends of the range are valid, so 64 passes and
  // 63 does not; 64.0 is refused for its type.
  if (value.is_null()) return true;
  if (!value.is_number_integer()) return false;
  const auto kbps = value.get<std::int64_t>();
  return kbps >= SpeedLimitRoutes::kMinKbps && kbps <= SpeedLimitRoutes::kMaxKbps;
}

// The limit as sent when it is valid for the level (guests: no "inherit"); none otherwise.
std::optional<json::Json> limitOf(const std::optional<json::Json>& body, bool device) {
  if (!body || !body->contains("mode") || !(*body)["mode"].is_string()) return std::nullopt;
  const std::string mode = (*body)["mode"];
  if (mode == "unlimited" || (device && mode == "inherit")) return json::Json{{"mode", mode}};
  if (mode != "limit") return std::nullopt;
  // An absent direction is treated as null, and at least one must be a number: a download of 5000
  // alone is stored with upload null, while two nulls are refused.
  json::Json down = body->contains("download_kbps") ? (*body)["download_kbps"] : json::Json();
  json::Json up = body->contains("upload_kbps") ? (*body)["upload_kbps"] : json::Json();
  if (!validValue(down) || !validValue(up) || (down.is_null() && up.is_null())) return std::nullopt;
  return json::Json{{"mode", "limit"}, {"download_kbps", down}, {"upload_kbps", up}};
}

json::Json valueOf(const json::Json& limit) {
  json::Json value = json::Json::object();
  // An empty object stands for no limit in force. "inherit" would give one too, so `apply` puts
  // the guests' limit in its place first.
  if (limit["mode"] != "limit") return value;
  if (!limit["download_kbps"].is_null()) value["download_kbps"] = limit["download_kbps"];
  if (!limit["upload_kbps"].is_null()) value["upload_kbps"] = limit["upload_kbps"];
  return value;
}

// Works out what is in force on every device and on the guest side of the share.
void apply(ServiceApiState& state, const ServiceApiState::Lock& lock, const std::string& shareId, json::Json& limits) {
  const json::Json& guest = limits["guest"]["speed_limit"];
  for (json::Json& device : limits["devices"]) {
    const json::Json& own = device["speed_limit"];
    // With a guests' download of 5000, an inheriting device gets 5000, while one with its own
    // "unlimited" gets an empty value. The erase below then removes what an earlier limit left
    // behind.
    const json::Json effective = valueOf(own["mode"] == "inherit" ? guest : own);
    if (effective.empty()) device.erase("effective");
    else device["effective"] = effective;
    device["status"] = {{"state", device.value("unsupported", false) ? "unsupported" : "applied"}};
  }
  json::Json& sharing = state.module(lock, SharingRoutes::kModule);
  // Both sides of the share list the guests' limit in force: the owner's given share and the
  // guest's received one.
  for (const char* side : {"shares", "incoming"}) {
    // A missing list is skipped, since indexing it would create it.
    if (!sharing.contains(side)) continue;
    for (json::Json& share : sharing[side]) {
      if (idText(share["id"]) != shareId) continue;
      const json::Json value = valueOf(guest);
      if (value.empty()) share.erase("speed_limit");
      else share["speed_limit"] = value;
    }
  }
}

json::Json answerOf(const json::Json& limits) {
  json::Json devices = json::Json::array();
  // Taken by value: the mark is dropped from the copy, and the stored device keeps it for the next
  // `apply`.
  for (json::Json device : limits["devices"]) {
    device.erase("unsupported");
    devices.push_back(std::move(device));
  }
  return {{"available", limits["available"]}, {"guest", limits["guest"]}, {"devices", std::move(devices)}};
}

}  // namespace

std::optional<BackendAnswer> SpeedLimitRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<std::vector<std::string>> guestLevel = matchRoute("/shares/{}/speed-limit", request.route);
  std::optional<std::vector<std::string>> deviceLevel = matchRoute("/shares/{}/devices/{}/speed-limit", request.route);
  if (!guestLevel && !deviceLevel) return std::nullopt;
  // Other methods are passed on as not handled, not refused; a single device's limit has no GET.
  if (guestLevel ? request.method != "GET" && request.method != "PUT" : request.method != "PUT") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  const std::string shareId = guestLevel ? (*guestLevel)[0] : (*deviceLevel)[0];
  auto lock = lockState(state);
  // Asked before `limitsOf`, which would otherwise make a record for an unknown share.
  if (givenShare(state, lock, shareId) == nullptr) return refusal(404, "share_not_found", "No such share");
  json::Json& limits = limitsOf(state, lock, shareId);
  // Stands before the GET branch, so reading is refused as well as setting.
  if (limits["unavailable"] == true) {
    return BackendAnswer{403, {{"status", "error"},
                               {"message", "Speed limits are not available"},
                               {"error", "speed_limit_unavailable for this share"}}};
  }
  if (request.method == "GET") return success(answerOf(limits));

  const std::optional<json::Json> limit = limitOf(requestObject(request), deviceLevel.has_value());
  if (!limit) return refusal(400, "speed_limit_invalid", "The speed limit is not valid");
  if (guestLevel) {
    limits["guest"]["speed_limit"] = *limit;
  } else {
    json::Json* device = nullptr;
    for (json::Json& d : limits["devices"]) {
      if (d["device_id"] == (*deviceLevel)[1]) device = &d;
    }
    if (device == nullptr) return refusal(404, "device_not_found", "No such device");
    (*device)["speed_limit"] = *limit;
  }
  // A new guests' limit also changes what is in force on inheriting devices, so the whole share is
  // worked out anew before the answer.
  apply(state, lock, shareId, limits);
  return success(answerOf(limits));
}

void SpeedLimitRoutes::setUnavailable(ServiceApiState& state, std::int64_t shareId, bool unavailable) {
  auto lock = lockState(state);
  limitsOf(state, lock, std::to_string(shareId))["unavailable"] = unavailable;
}

void SpeedLimitRoutes::addDevice(ServiceApiState& state, std::int64_t shareId, const std::string& deviceId,
                                 const std::string& label, bool unsupported) {
  auto lock = lockState(state);
  const std::string id = std::to_string(shareId);
  json::Json& limits = limitsOf(state, lock, id);
  // The state "none" lasts until the `apply` below, which sets "applied" or "unsupported" and
  // gives the device the guests' limit at once.
  limits["devices"].push_back({{"device_id", deviceId},
                               {"service_name", "Shared VPN"},
                               {"label", label},
                               {"speed_limit", {{"mode", "inherit"}}},
                               {"status", {{"state", "none"}}},
                               {"unsupported", unsupported}});
  apply(state, lock, id, limits);
}

}  // namespace korvel::testing::backend
