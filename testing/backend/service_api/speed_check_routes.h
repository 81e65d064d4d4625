#pragma once

// SpeedCheckRoutes: the speed-test point leases of the test backend and the measurement
// requests feed. This family speaks bare JSON (no envelope) and needs no Authorization,
// except the measurement feed, which is the account's. Every answer carries the backend
// clock's "Date" (and an "Age" when a test sets one), as the app's speed clock reads them.
//
//   POST   /speed-check/recoverable-lease-v1  {device_id, region, recovery_id, recovery_key,
//                                              recovery_not_after[, id, token]} -> the lease
//   DELETE /speed-check/lease                 {id, token} -> {"released": true}; a lease not
//                                              held (a second release) 404 {"released": false}
//   DELETE /speed-check/recoverable-lease-v1  the wire record -> {"released": true}, whether
//                                              or not its lease was still held
//   GET    /measurement-requests              {"requests": [...]} (bearer required)
//
// A lease: {"recovery_supported": true, "id" (32 hex), "token" (64 hex), "url"
// "https://127.0.0.1:19443", "max_bytes" 67108864, "expires" (now + 120 s), "certificate_pem"}.
// The recovery id must be the proof of the record's fields, else 400 "invalid_recovery". A
// device holds one lease at a time: another reserve while it holds one is 409 "busy" unless
// it names that lease as the previous one, which is then given back. Leases are held until
// released or recovered.

#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class SpeedCheckRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls.
  // The leases held now, as issued (with their "device_id" and "recovery_id").
  static json::Json heldLeases(ServiceApiState& state);
  // How many recoverable releases were answered.
  static int recoveries(ServiceApiState& state);
  // The "Age" header of later answers; none: no such header.
  static void setAge(ServiceApiState& state, std::optional<std::string> age);
  static void setMeasurementRequests(ServiceApiState& state, json::Json requests);
};

// The proof id of a recovery record's fields, as the app computes it.
std::string speedRecoveryProof(const std::string& deviceId, const std::string& region, long long notAfter,
                               const std::string& recoveryKey);

}  // namespace korvel::testing::backend
