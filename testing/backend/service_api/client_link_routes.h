#pragma once

// ClientLinkRoutes: the subscription link of a service for the outside proxy client app, and
// the lock of the protocol choice of a shared service's guests.
//
//   GET    /services/{id}/sub-link                the service's link, made on the first read:
//          200 {"status": "success", "data": {"rire_url", "rire_deeplink", "token",
//          "token_version", "hwid_limit", "hwid_used", "devices", "service_id", "sub_url"}};
//          403 "sub_link_paid_only" for a free service or one marked with setPaidOnly; the
//          members a test gives with setLinkExtras ("multi_route_x2", "routes_summary",
//          "upgrade_checkout_url", ...) are added to the service's answers
//   POST   /services/{id}/sub-link/rotate         a new token, version one higher, the
//          devices of the old link forgotten; 200 with the new link
//   DELETE /services/{id}/sub-link/devices/{dev}  the device (by its integer id) leaves the link: 200
//          {"status": "success", "data": {"removed": true}}; 404 "device_not_found"
//   POST   /services/{id}/guest-protocol-lock {"locked": bool}   kept for the service:
//          200 {"status": "success", "data": {"locked"}}; 400 "locked_required" without a
//          truth value, 403 "not_service_owner" for a service shared with the account
//
// 404 for a service the account does not have; wants a bearer token (401 otherwise). The
// records live in the shared state under "client_link" ({"links": {id: link}, "guest_locks":
// {id: bool}}), where a test reads them.

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ClientLinkRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "client_link";
  static constexpr int kDeviceLimit = 3;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The service's link is refused as for a free service.
  void setPaidOnly(const std::string& serviceId, bool paidOnly = true);
  // A device that fetched the service's link (made when there is none yet): {"id",
  // "device_os", "os_version", "device_model", "last_seen_at"}, `device` overriding the
  // defaults (an Android phone seen five days before the story's start day).
  void addDevice(ServiceApiState& state, const std::string& serviceId, long long deviceId,
                 json::Json device = json::Json::object());
  // Members added to every answer of the service's link.
  void setLinkExtras(const std::string& serviceId, json::Json extras);

 private:
  bool paidOnly(const std::string& serviceId, const json::Json& service) const;
  json::Json withExtras(const std::string& serviceId, json::Json data) const;

  mutable std::mutex _mutex;
  std::set<std::string> _paidOnly;
  std::map<std::string, json::Json> _extras;
};

}  // namespace korvel::testing::backend
