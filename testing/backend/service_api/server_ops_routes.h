#pragma once

// ServerOpsRoutes: restart, redeploy and reinstall of a service's server, kept in the shared
// state (module "server_ops").
//
//   POST /services/{id}/restart     starts a restart: 200 success; while one runs 409
//                                   "vpn_restart_in_progress"
//   GET  /services/{id}/restart     {"state": "idle" | "in_progress" | "completed" | "failed",
//                                   "elapsed_seconds"} of the last restart
//   POST /services/{id}/redeploy    200 success, counted per service; while a restart runs
//                                   409 "vpn_restart_in_progress"
//   POST /services/reinstall        {"service_id"}: the service is marked
//                                   ("reinstall_requested": true, seen by the next services
//                                   call); 422 "validation_error" without an id
//
// Every route wants a bearer token (401 otherwise); an unknown service is 404.

#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ServerOpsRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls (take the state's lock themselves). Ends the running restart of a service.
  static void finishRestart(ServiceApiState& state, const std::string& serviceId, bool succeeded);
  // Redeploys asked for a service.
  static int redeploys(ServiceApiState& state, const std::string& serviceId);

 private:
  std::optional<BackendAnswer> restart(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> redeploy(ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> reinstall(const ReceivedRequest& request, ServiceApiState& state);
};

}  // namespace korvel::testing::backend
