#pragma once

// ServerOpsRoutes: restart, redeploy and reinstall of a service's server, kept in the shared
// state (module "server_ops").
//
//   POST /services/{id}/restart     starts a restart: 200 success; while one runs 409
//                                   "vpn_restart_in_progress"
//   GET  /services/{id}/restart     {"state": "idle" | "in_progress" | "done" | "failed",
//                                   "elapsed_seconds"[, "error_code"]} of the last restart
//   POST /services/{id}/redeploy    200 success, counted per service; while a restart runs
//                                   409 "vpn_restart_in_progress". The server then applies
//                                   the new deployment: the service's IP family reads show
//                                   "ip_family_applying" true for the next few reads
//   POST /services/reinstall        {"service_id"}: the service is marked
//                                   ("reinstall_requested": true, seen by the next services
//                                   call); 422 "validation_error" without an id
//
// A restart runs as a real server's does: the status route reports it in progress until
// its duration has passed on the backend's clock, then with its end ("done" unless a test
// planned a failure). Every route wants a bearer token (401 otherwise); an unknown service
// is 404.

#include <chrono>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

class ServerOpsRoutes final : public ServiceApiModule {
 public:
  // Short enough that a user of the world sees a restart end.
  static constexpr std::chrono::seconds kDefaultRestartDuration{20};
  // IP family reads after a redeploy that still show the apply running.
  static constexpr int kDefaultRedeployApplyReads = 2;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls (take the state's lock themselves). Ends the running restart of a service.
  static void finishRestart(ServiceApiState& state, const std::string& serviceId, bool succeeded);
  // How long a restart runs before it ends (counts for one running now too).
  static void setRestartDuration(ServiceApiState& state, std::chrono::seconds duration);
  // How restarts that run their course end: "done", or "failed" with an error code
  // ("reboot_failed", "vpn_restart_failed" ...).
  static void setRestartEnd(ServiceApiState& state, const std::string& endState,
                            std::optional<std::string> errorCode = std::nullopt);
  // Redeploys asked for a service.
  static int redeploys(ServiceApiState& state, const std::string& serviceId);
  // IP family reads after each later redeploy that show the apply running (0: none).
  static void setRedeployApplyReads(ServiceApiState& state, int reads);

  // Under the state's lock: whether a restart runs on the service's server now (one whose
  // duration has passed ends here).
  static bool restartRunning(const ServiceApiState::Lock& lock, ServiceApiState& state, const std::string& serviceId);
  // For the IP family route, under the state's lock: whether the service's server is still
  // applying a redeploy; each read that answers true uses one of the reads left.
  static bool takeRedeployApplyingRead(const ServiceApiState::Lock& lock, ServiceApiState& state,
                                       const std::string& serviceId);

 private:
  std::optional<BackendAnswer> restart(const ReceivedRequest& request, ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> redeploy(ServiceApiState& state, const std::string& id);
  std::optional<BackendAnswer> reinstall(const ReceivedRequest& request, ServiceApiState& state);
};

}  // namespace korvel::testing::backend
