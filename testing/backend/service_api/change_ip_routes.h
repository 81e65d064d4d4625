#pragma once

// ChangeIpRoutes: the change of a service's public IP address in the shared state.
//
//   POST /services/{id}/change-ip    the service gets a new "ipv4" (the next services call
//                                    shows it) and 200 {"status": "success", "data": {"ipv4"}};
//                                    within the cooldown after the last change 409
//                                    "change_ip_too_soon" with "retry_after_seconds" and a
//                                    "Retry-After" header; while a restart runs on the
//                                    server 409 "vpn_restart_in_progress"; 404 for a service
//                                    the account does not have
//
// Wants a bearer token (401 otherwise). The cooldown runs on the backend's clock.

#include <chrono>
#include <mutex>
#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ChangeIpRoutes final : public ServiceApiModule {
 public:
  static constexpr std::chrono::seconds kDefaultCooldown{600};

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The wait after a change before the next one is accepted (0: none).
  void setCooldown(std::chrono::seconds cooldown);
  // How many changes the backend made so far.
  int changes() const;

 private:
  mutable std::mutex _mutex;
  std::chrono::seconds _cooldown = kDefaultCooldown;
  int _changes = 0;
};

}  // namespace korvel::testing::backend
