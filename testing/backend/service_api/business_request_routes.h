#pragma once

// BusinessRequestRoutes: the account's requests to its companies' administrators and the
// administrators' comments on them, below "/business/v1".
//
//   GET  /business/v1/me/requests                 {"items": [...]}: every request of the
//                                                 account, of every organisation, oldest first
//   POST /business/v1/me/requests                 {"organization_id", "subject" ("slow_speed"
//                                                 or "general"), "body" (1 to 5000
//                                                 characters), "diagnostics_consent" (a
//                                                 boolean)}: the new request, status "open":
//                                                 201 {"id", "organization_id", "data":
//                                                 {"subject", "status", "body",
//                                                 "diagnostics_consent"}}; 422 {"detail"} for
//                                                 a body that breaks these rules
//   GET  /business/v1/me/requests/{id}/comments   {"items": [{"id", "data": {"body"}}]}; 404
//                                                 {"detail"} for an unknown request
//
// A POST needs an "Idempotency-Key" (422 {"detail"} without one); a request repeated with the
// same key gets the first answer again and files nothing more. The company's own policies
// are BusinessRoutes'.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class BusinessRequestRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxBodyChars = 5000;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // The requests as they stand (the app's filed ones after the test's).
  static json::Json requests(ServiceApiState& state);
  // Replaces the requests (each {"id", "organization_id", "data"}); their comments stay.
  static void setRequests(ServiceApiState& state, const json::Json& items);
  // An administrator's comment on the request of that id.
  static void addComment(ServiceApiState& state, const std::string& requestId, const std::string& body);

 private:
  mutable std::mutex _mutex;
  std::map<std::string, BackendAnswer> _answered;
};

}  // namespace korvel::testing::backend
