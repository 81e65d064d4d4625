#pragma once

// AutofixRoutes: the server-side fixes of the account's services, followed to their end.
//
//   POST /services/{id}/autofix                 {source, device?, attempt_id?} -> a new fix
//                                               {fix_id, status: "diagnosing"}; 409 with the
//                                               running fix while one runs for the service
//   GET  /services/{id}/autofix/{fix}           the fix; each poll moves it on: diagnosing ->
//                                               awaiting_choice (a solution and alternatives),
//                                               applying -> done
//   POST /services/{id}/autofix/{fix}/apply     {choice, attempt_id?} while awaiting_choice:
//                                               {"next": "verify"}; 409 "autofix_not_ready"
//   POST /services/{id}/autofix/{fix}/feedback  {outcome: alive|dead|unknown}; 400 otherwise
//
// The device report is the device's own account of its network: an object of at most
// kMaxDeviceReportBytes, else 413 "device_report_too_large". Unknown service: 404
// "service_not_found"; unknown fix: 404 "autofix_not_found".

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class AutofixRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxDeviceReportBytes = 32 * 1024;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Every autofix route answers 404 "autofix_unavailable" (the feature is off).
  void setAvailable(bool available);
  // The next start is refused with 429 "autofix_too_often" carrying this "retry_after_sec"
  // (a number or a text; null: none).
  void limitNextStart(json::Json retryAfter);
  // A fix as the backend keeps it ("status", "choice", "feedback", "device", ...); null
  // when there is none.
  json::Json fix(ServiceApiState& state, const std::string& fixId) const;

 private:
  std::mutex _mutex;
  bool _available = true;
  std::optional<json::Json> _limitNext;
};

}  // namespace korvel::testing::backend
