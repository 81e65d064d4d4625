#pragma once

// BusinessNoticeRoutes: the answers to a company invitation, below "/business/v1", on the
// company side's lists that BusinessRoutes answers (the "business" module's "lists").
//
//   POST /business/v1/me/invitations/claim          {"invitation_id", "consent": true}: the
//                                                   invitation leaves "invitations" and its
//                                                   company joins "organizations" (role
//                                                   "member"), with the VPN grants of
//                                                   its "data" "grants" (given its
//                                                   "organization_id" and "company_name"):
//                                                   {"organization": {...}};
//                                                   422 {"detail"} without the consent, 404
//                                                   {"detail"} for an unknown invitation
//   POST /business/v1/me/invitations/{id}/decline   the invitation leaves "invitations": 204;
//                                                   404 {"detail"} for an unknown one
//
// Both need an "Idempotency-Key" (422 {"detail"} without one); a request repeated with the
// same key gets the first answer again and changes nothing more.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class BusinessNoticeRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // The company side's list of that name as it stands ("invitations", "organizations").
  static json::Json list(ServiceApiState& state, const std::string& name);
  // Replaces the list of that name.
  static void setList(ServiceApiState& state, const std::string& name, const json::Json& items);
  // The bodies of the claims received, in order.
  std::vector<json::Json> claims() const;

 private:
  mutable std::mutex _mutex;
  std::map<std::string, BackendAnswer> _answered;
  std::vector<json::Json> _claims;
};

}  // namespace korvel::testing::backend
