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
// A lease: {"recovery_supported": true, "id" (32 hex), "token" (64 hex), "url" (the speed
// point's: setSpeedPoint, else "https://127.0.0.1:" and KORVEL_SPEED_POINT_PORT or 19443),
// "max_bytes" 67108864, "expires" (now + 120 s), "certificate_pem" (the point's)}. A test may
// change the next leases (queueLeaseChanges).
// The recovery id must be the proof of the record's fields, else 400 "invalid_recovery". A
// device holds one lease at a time: another reserve while it holds one is 409 "busy" unless
// it names that lease as the previous one, which is then given back; a lease it already
// gave back may be named too (an alternative point asked for after the release). Leases are
// held until released or recovered.

#include <optional>
#include <string>
#include <vector>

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
  // The speed point later leases name: its address ("https://127.0.0.1:19443") and its
  // certificate (PEM).
  static void setSpeedPoint(ServiceApiState& state, std::string url, std::string certificatePem);
  // Changes of the next leases, one each in order: members set over the lease made
  // ({"url": "https://127.0.0.1:443"}, {"max_bytes": 67108863}); "expires_in" sets
  // "expires" to the backend clock's now plus that many seconds.
  static void queueLeaseChanges(ServiceApiState& state, std::vector<json::Json> changes);
};

// The proof id of a recovery record's fields, as the app computes it.
std::string speedRecoveryProof(const std::string& deviceId, const std::string& region, long long notAfter,
                               const std::string& recoveryKey);

}  // namespace korvel::testing::backend
