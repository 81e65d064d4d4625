#pragma once

// BusinessRoutes: the company side of the test account, below "/business/v1".
//
//   GET    /business/v1/me/organizations             {"organizations": [{"id", "name", "role"}]}
//   POST   /business/v1/invitations/{code}/accept    joins the invitation's organisation:
//                                                    {"organization": {...}}; 404 {"detail"}
//                                                    for an unknown code, 409 {"detail"} once
//                                                    accepted
//   DELETE /business/v1/me/organizations/{id}        leaves it: 204
//   GET    /business/v1/organizations                {"items": [...]}: the account's company
//   GET    /business/v1/me/invitations                  side as a test set it (setCompany),
//   GET    /business/v1/me/vpn-grants                   each list empty until then
//   GET    /business/v1/me/notifications
//   PATCH  /business/v1/me/notifications/{id}        {"read": true|false}: sets its "data"
//                                                    "read"; answers the notification, 404
//                                                    {"detail"} for an unknown id
//   GET    /business/v1/me/services/{id}/policy      a policy a test set (setPolicy); for
//                                                    the others the fixtures of routes.json
//
// Changes need an "Idempotency-Key": a request repeated with the same key gets the first
// answer again and changes nothing more (422 {"detail"} without a key). Company policies
// stay the fixtures of routes.json.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class BusinessRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // An invitation to an organisation of that name; answers the organisation's id.
  std::string invite(ServiceApiState& state, const std::string& code, const std::string& organization);
  // The organisations the account belongs to.
  json::Json organizations(ServiceApiState& state) const;
  // The lists the company side answers: "organizations", "invitations", "grants",
  // "notifications" (each an array of objects; members left out stay as they are).
  void setCompany(ServiceApiState& state, const json::Json& lists);
  // The policy answered for that service id.
  void setPolicy(ServiceApiState& state, const std::string& serviceId, const json::Json& policy);
  // The notifications as they stand (after the app's changes).
  json::Json notifications(ServiceApiState& state) const;
  // How many changes each idempotency key made (one at most).
  std::map<std::string, int> keysApplied() const;

 private:
  // The company side's lists, notifications and the policies set by tests.
  std::optional<BackendAnswer> companySide(const ReceivedRequest& request, ServiceApiState& state);

  mutable std::mutex _mutex;
  std::map<std::string, BackendAnswer> _answered;
  std::map<std::string, int> _applied;
};

}  // namespace korvel::testing::backend
