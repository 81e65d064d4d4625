#pragma once

// SpeedLimitRoutes: the speed limits of the shares the account gives (the "sharing" module's
// "shares"), kept in the shared state (module "speed_limits"): a limit set is what the next
// read answers, and the share's guest side ("incoming") carries the guests' limit in force.
//
//   GET /shares/{id}/speed-limit[?service_id=]                  {"available","guest":{"speed_limit"},"devices"}
//   PUT /shares/{id}/speed-limit[?service_id=]                  sets the guests' limit ("limit" or "unlimited")
//   PUT /shares/{id}/devices/{device}/speed-limit[?service_id=] sets one device's ("inherit" too)
//
// The given share ("shares") and its received side ("incoming") carry the guests' limit in
// force as "speed_limit" while it is a limit.
//
// Each device answers its own limit, the limit in force ("effective") and "status"."state":
// "applied", or "unsupported" for a device marked so. Refusals: 404 "share_not_found" for a
// share the account does not give (and "device_not_found"), 400 "speed_limit_invalid" for a
// mode or value out of range (64 to 10000000 kbit/s), 403 with the text
// "speed_limit_unavailable" in "error" (and no "error_code") for a share marked unavailable.
// Wants a bearer token (401 otherwise).

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SpeedLimitRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "speed_limits";
  static constexpr std::int64_t kMinKbps = 64;
  static constexpr std::int64_t kMaxKbps = 10000000;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls, on the shared state.
  // The share's limits cannot be set (403).
  static void setUnavailable(ServiceApiState& state, std::int64_t shareId, bool unavailable = true);
  // A guest device of the share; `unsupported`: its limit can never be applied.
  static void addDevice(ServiceApiState& state, std::int64_t shareId, const std::string& deviceId,
                        const std::string& label, bool unsupported = false);
};

}  // namespace korvel::testing::backend
