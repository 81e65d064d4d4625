#pragma once

// BusinessRoutes: the company side of the test account, below "/business/v1".
//
//   GET    /business/v1/me/organizations             {"organizations": [{"id", "name", "role"}]}
//   POST   /business/v1/invitations/{code}/accept    joins the invitation's organisation:
//                                                    {"organization": {...}}; 404 {"detail"}
//                                                    for an unknown code, 409 {"detail"} once
//                                                    accepted
//   DELETE /business/v1/me/organizations/{id}        leaves it: 204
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
  // How many changes each idempotency key made (one at most).
  std::map<std::string, int> keysApplied() const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, BackendAnswer> _answered;
  std::map<std::string, int> _applied;
};

}  // namespace korvel::testing::backend
